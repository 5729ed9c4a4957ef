// The main screen, its clock, and the warnings about the settings file at start.
#pragma once
#include <cstdint>

extern int32_t clock_next_update;
// The clock never drawn, as at start-up.
void reset_main_screen_state();

void run_main_screen();
void show_clock();
// Wall-clock second at which the clock next redraws.
int64_t clock_due();
void show_version_warning(int kind);
