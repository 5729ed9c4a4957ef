// The select bar: moving over a window's rows and choosing one.
#pragma once
#include "terminal/cells.h"

#include <cstdint>

struct Window;

constexpr int16_t DESCRIPTION_ROW = SCREEN_ROWS - 1;
constexpr int16_t DESCRIPTION_COL = 11;
constexpr int16_t DESCRIPTION_WIDTH = SCREEN_COLS - DESCRIPTION_COL;

// The window in which Esc and the right button do nothing (the main menu); the first
// window run_window runs.
extern Window* top_window;
// What F2 does in a window the bar moves in (nullptr: nothing); the shell sets it to the
// list of changes, which it opens only from its menus.
extern void (*changes_key_hook)(Window* w);
// No top window nor F2 hook yet, as at start-up.
void reset_menu_select_state();

// The index of the chosen row, or -1 when the window is to be left.
int16_t select_item(Window* w);
// 69 blanks in normal_color over the description line.
void clear_description_line();
