// The main screen, its clock, and the version warnings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

extern int32_t clock_next_update;
// Set at start when this user may not write the settings file (or create it): row 2 then
// says so beside the name, before any edit is made.
extern bool settings_read_only;
// The clock never drawn, as at start-up.
void reset_main_screen_state();

void run_main_screen();
void show_clock();
// Wall-clock second at which the clock next redraws.
int64_t clock_due();
void show_version_warning(int kind);
// A file name as it fits a row of cells: whole when it fits, else its end after a "..."
// that shows the start was left off (the end is what tells files apart).
std::string name_in_cells(const char* name, size_t cells);
