// The display at start-up: which terminal the program runs on and which screen that is
// taken for (the adapter), with the default colors chosen to match.
#pragma once
#include <cstdint>

extern int vga_present;
extern int ega_present;
extern uint8_t screen_rows;
// No multitasker of that kind exists on a POSIX terminal; both stay 0.
extern int desqview_present;
extern int windows_present;
// No terminal looked at yet, as at start-up.
void reset_display_state();

// Sets up the terminal (the real one unless a test has installed its own). Ends the
// program with exit code 1 and one line on standard error when there is no usable
// terminal.
void init_display();
// Reads which screen the terminal is (color or monochrome, rows) and sets the default
// colors for it; answers the text mode, 3 for color or 7 for monochrome.
int detect_adapter();
