// Start-up and shutdown of the program, and "Quit and save".
#pragma once
#include <cstdint>

struct Window;

// The whole program: start-up, main screen, shutdown. Returns the exit code.
int tamsetup_main(int argc, char** argv);

// The action of "Quit and save": resets the mouse, writes the settings file and, when it
// was written, ends the run at the shell's shutdown without returning. When the file
// can't be written it says so in a message window and returns to the menu, edits kept.
int16_t quit_and_save(Window* w);

// Gives the terminal back as it was before the program started.
void restore_video();

// The message window of a failed save; its texts are filled in when it is shown.
extern Window save_failed_box;
// The failed-save box's record as at start-up.
void reset_program_state();
