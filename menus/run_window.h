// Running a window by its kind and carrying out the chosen rows.
#pragma once
#include "menus/menu_select.h"
#include "ui/window.h"

extern Window not_implemented_box;
// The box's record as at start-up.
void reset_run_window_state();

void run_window(Window* w);
