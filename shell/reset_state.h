// Every room's globals back to their start-up values in one call.
#pragma once

// Puts back what one run of the program changed, as if it had not run in this process:
// each room's reset_*_state(), window records included (the cells an open window kept are
// freed). A room that gains globals gains a reset beside them, called from here.
void reset_all_state();
