// The screen blanker: after blank_minutes without a key the screen goes blank until the
// next key, which is swallowed.
#pragma once
#include <cstdint>

extern int64_t last_blank_check;
// Not blanked, with no look taken yet, as at start-up.
void reset_screen_blanker_state();

// Runs at the start of every read_key: accounts for elapsed time, blanks when the
// countdown has run out, restarts the countdown when a key waits.
void blanker_check();
void blank_screen();
// Wall-clock second at which the countdown runs out, or -1 when the blanker is off.
int64_t blanker_due();
