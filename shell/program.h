// Start-up and shutdown of the program, and "Quit and save".
#pragma once
#include <cstdint>

struct Window;

// The whole program: start-up, main screen, shutdown. Returns the exit code.
int tamsetup_main(int argc, char** argv);

// The action of "Quit and save": resets the mouse, writes the settings file and, when it
// was written, ends the run at the shell's shutdown without returning.
int16_t quit_and_save(Window* w);
