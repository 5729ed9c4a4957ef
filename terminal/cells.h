// What the seam carries from the program to the terminal: an 80 x 25 grid of cells, each a
// code page 437 character byte followed by its attribute byte, and the cursor's shape.
#pragma once
#include <cstdint>

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_CELLS = SCREEN_COLS * SCREEN_ROWS;
constexpr int SCREEN_BYTES = SCREEN_CELLS * 2;

// normal: the terminal's own cursor; underline and block: a field's cursor in overwrite
// and insert mode, the PC's underline and solid block.
enum class CursorShape : uint8_t { normal, underline, block };
