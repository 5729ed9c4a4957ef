// The 80 x 25 text screen: a buffer of (character, attribute) cells that every drawing
// operation writes in place, and the text cursor. The terminal layer presents the cells
// that changed at each idle pass; nothing here talks to a terminal.
#pragma once
#include "terminal/cells.h"

#include <cstdint>

// Row after row, each cell a code page 437 character byte followed by its attribute byte.
extern uint8_t screen_buffer[SCREEN_BYTES];

// Writes that fell outside the buffer and were dropped, counted as a consistency check:
// the program draws only on the screen, so tests and the fuzz target expect 0.
extern int dropped_cell_writes;

// The text cursor: its cell and its shape (the line editor's insert mode uses the block).
extern int16_t cursor_col;
extern int16_t cursor_row;
extern CursorShape cursor_shape;
// The screen buffer, the cursor and the dropped-write count as at start-up.
void reset_screen_state();

// One cell, and one cell's attribute: inline, since the windows draw cell by cell.
inline void put_cell(int16_t col, int16_t row, int16_t attr, int16_t ch) {
    const int index = row * SCREEN_COLS + col;
    if (unsigned(index) >= unsigned(SCREEN_CELLS)) {
        ++dropped_cell_writes;
        return;
    }
    screen_buffer[index * 2] = uint8_t(ch);
    screen_buffer[index * 2 + 1] = uint8_t(attr);
}
inline void set_attr(int16_t col, int16_t row, int16_t attr) {
    const int index = row * SCREEN_COLS + col;
    if (unsigned(index) >= unsigned(SCREEN_CELLS)) {
        ++dropped_cell_writes;
        return;
    }
    screen_buffer[index * 2 + 1] = uint8_t(attr);
}
void invert_attr(int16_t col, int16_t row);
void put_string(int16_t col, int16_t row, int16_t attr, const char* text);
void fill_char_row(int16_t col, int16_t row, int16_t count, int16_t attr, int16_t ch);
void fill_attr_row(int16_t col, int16_t row, int16_t count, int16_t attr);
void fill_attr_col(int16_t col, int16_t row, int16_t count, int16_t attr);
void fill_rect(int16_t col, int16_t row, int16_t width, int16_t height, int16_t attr, int16_t ch);
void draw_frame(int16_t col, int16_t row, int16_t inner_width, int16_t height, int16_t attr);
void save_rect(int16_t col, int16_t row, int16_t width, int16_t height, uint8_t* buffer);
void restore_rect(int16_t col, int16_t row, int16_t width, int16_t height, const uint8_t* buffer);

uint16_t get_cursor_col();
uint16_t get_cursor_row();
void set_cursor_pos(int16_t col, int16_t row);
void set_cursor_shape(CursorShape shape);

// Reading cells back, for the blanker and for tests.
inline uint8_t cell_char(int col, int row) {
    return screen_buffer[(row * SCREEN_COLS + col) * 2];
}
inline uint8_t cell_attr(int col, int row) {
    return screen_buffer[(row * SCREEN_COLS + col) * 2 + 1];
}
