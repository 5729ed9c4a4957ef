// Running a window by its kind and carrying out the chosen rows.
#pragma once
#include "ui/window.h"

// The window in which Esc and the right button do nothing (the main menu).
extern Window* top_window;
extern Window not_implemented_box;

void run_window(Window* w);
// Asks for the left and right press counts and drops them.
void discard_presses();
