// The main screen, its clock, and the warnings about the settings file at start.
#pragma once
#include <cstdint>

extern int32_t clock_next_update;
// Set at start when this user may not write the settings file (or create it): row 2 then
// says so beside the name, before any edit is made.
extern bool settings_read_only;
// Set while the file on disk holds other bytes than were read (another program wrote,
// replaced or removed it): row 2 then says so after the name.
extern bool settings_changed_on_disk;
// Draws row 2 (the name and its marks) again; under a window that covers it, into the
// cells the window keeps, so that it shows when the window closes.
void redraw_name_row();
// The clock never drawn, as at start-up.
void reset_main_screen_state();

void run_main_screen();
void show_clock();
// Wall-clock second at which the clock next redraws.
int64_t clock_due();
void show_version_warning(int kind);
