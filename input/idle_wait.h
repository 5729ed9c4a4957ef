// The one idle wait of the program, and the idle pump under it: release_time presents the
// screen, sleeps in the terminal until input or the next timed event, feeds what the
// terminal decoded into the keyboard buffer and the mouse driver, and runs the idle hook.
#pragma once
#include <cstdint>

// What woke wait_for_input.
enum InputWake : int16_t {
    WAKE_KEY = 0,   // a key waits (not removed)
    WAKE_LEFT = 1,  // a left press
    WAKE_RIGHT = 2, // a right press
};

InputWake wait_for_input();

// Called on every idle pass while idle_hook_enabled is nonzero (the clock).
extern void (*idle_hook)();
// The wall-clock second at which idle_hook next has work, or -1 for none; release_time
// sleeps no longer than that.
extern int64_t (*idle_hook_due)();
extern int idle_hook_enabled;
// Called after a wait that found one of the terminal's watched descriptors readable
// (Terminal::ready_descriptors), whether or not idle_hook is enabled, so that what is
// waiting there is read and the next wait sleeps again.
extern void (*descriptor_ready_hook)();
// Called once, when the screen has been presented for the first time, before the first
// sleep and before any key is handed on; cleared as it runs. Start-up work the first
// screen does not show (opening the help file) waits for it, so that the screen comes
// sooner.
extern void (*first_shown_hook)();
// No hooks, and the idle hook enabled, as at start-up.
void reset_idle_wait_state();

// Presents the screen, sleeps until input or the next timed event, hands the input on,
// runs idle_hook.
void release_time();
