// Drawing on the screen beneath the open windows: a cell that a window covers is written
// into the cells that window keeps, so that it shows when the window closes.
#pragma once
#include <cstdint>

// Puts a character and its attribute at a cell as if no window were open: on the screen
// where no window covers it, into the kept cells of the lowest window whose cells hold
// it, and, where that cell shows through as a shadow, its character on the screen too.
void put_cell_under_windows(int16_t col, int16_t row, int16_t attr, uint8_t ch);
