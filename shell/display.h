// The display and idle environment: which screen the program runs on, its default
// colors, and release_time, where every idle loop gives up the processor.
#pragma once
#include <cstdint>

extern int vga_present;
extern int ega_present;
extern uint8_t screen_rows;
// No multitasker of that kind exists on a POSIX terminal; both stay 0.
extern int desqview_present;
extern int windows_present;

// Called on every idle pass while idle_hook_enabled is nonzero (the clock).
extern void (*idle_hook)();
// The wall-clock second at which idle_hook next has work, or -1 for none; release_time
// sleeps no longer than that.
extern int64_t (*idle_hook_due)();
extern int idle_hook_enabled;

// Sets up the terminal (the real one unless a test has installed its own). Ends the
// program with exit code 1 and one line on standard error when there is no usable
// terminal.
void init_display();
int detect_adapter();
// Mode 7 chooses the monochrome set, any other mode the color set.
void set_default_colors(int mode);
// Presents the screen, sleeps until input or the next timed event, runs idle_hook.
void release_time();
