// The screen buffer's drawing operations and the cursor. Presenting the cells is the
// terminal's, at every idle pass.
#include "screen/screen.h"

#include <cstdint>
#include <cstring>

// With 80 columns, column 5 of row 2 is cell 165, so its character is byte 330 and its attribute
// byte 331.
uint8_t screen_buffer[SCREEN_BYTES];
int16_t cursor_col;
int16_t cursor_row;
CursorShape cursor_shape = CursorShape::normal;
int dropped_cell_writes;

void reset_screen_state() {
    std::memset(screen_buffer, 0, sizeof screen_buffer);
    cursor_col = cursor_row = 0;
    cursor_shape = CursorShape::normal;
    dropped_cell_writes = 0;
}

namespace {

// A run that goes past column 79 continues on the next row, as in video memory; a write
// that would fall outside the buffer is dropped so that no caller can touch other memory.
inline int cell_index(int col, int row) {
    // The column isn't checked by itself: column -1 of row 1 gives cell 79, the last of row 0.
    return row * SCREEN_COLS + col;
}
inline bool in_buffer(int index) {
    return index >= 0 && index < SCREEN_CELLS;
}
// Counts one per refused cell, so a long run off the end adds many. Reads test in_buffer instead
// and leave the count alone.
inline bool writable(int index) {
    if (in_buffer(index)) return true;
    ++dropped_cell_writes;
    return false;
}

inline void write_cell(int index, uint8_t attr, uint8_t ch) {
    if (!writable(index)) return;
    screen_buffer[index * 2] = ch;
    screen_buffer[index * 2 + 1] = attr;
}

inline void write_attr(int index, uint8_t attr) {
    if (writable(index)) screen_buffer[index * 2 + 1] = attr;
}

// The starting-cell test of the attribute fills: row and column taken as unsigned.
inline bool start_on_screen(int16_t col, int16_t row) {
    // A negative value turns into a large unsigned one, -1 into 65535, so a single comparison
    // rejects both ends.
    return uint16_t(row) <= SCREEN_ROWS - 1 && uint16_t(col) <= SCREEN_COLS - 1;
}

} // namespace

// Flips the three background colour bits and keeps the rest, 0x17 becoming 0x67; a second call
// restores the cell.
void invert_attr(int16_t col, int16_t row) {
    int index = cell_index(col, row);
    if (writable(index)) screen_buffer[index * 2 + 1] ^= 0x70;
}

// Four cells' bytes as one word, in the buffer's order (character, attribute, ...): runs
// of cells are written four at a time.
inline uint64_t four_cells(uint8_t ch, uint8_t attr) {
    const uint8_t bytes[8] = {ch, attr, ch, attr, ch, attr, ch, attr};
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Whether count cells from index all lie in the buffer: then a run is written without a
// check for each cell.
inline bool run_in_buffer(int index, int count) {
    return index >= 0 && count <= SCREEN_CELLS - index;
}

void put_string(int16_t col, int16_t row, int16_t attr, const char* text) {
    int index = cell_index(col, row);
    const size_t length = std::strlen(text);
    if (run_in_buffer(index, int(length < SCREEN_CELLS ? length : SCREEN_CELLS + 1))) {
        uint8_t* cell = screen_buffer + index * 2;
        for (size_t i = 0; i < length; ++i, cell += 2) {
            cell[0] = uint8_t(text[i]);
            cell[1] = uint8_t(attr);
        }
        return;
    }
    for (const char* p = text; *p; ++p) write_cell(index++, uint8_t(attr), uint8_t(*p));
}

void fill_char_row(int16_t col, int16_t row, int16_t count, int16_t attr, int16_t ch) {
    int index = cell_index(col, row);
    if (run_in_buffer(index, count)) {
        uint8_t* cell = screen_buffer + index * 2;
        const uint64_t cells = four_cells(uint8_t(ch), uint8_t(attr));
        int i = 0;
        for (; i + 4 <= count; i += 4, cell += 8) std::memcpy(cell, &cells, 8);
        for (; i < count; ++i, cell += 2) {
            cell[0] = uint8_t(ch);
            cell[1] = uint8_t(attr);
        }
        return;
    }
    for (int i = 0; i < count; ++i) write_cell(index + i, uint8_t(attr), uint8_t(ch));
}

void fill_attr_row(int16_t col, int16_t row, int16_t count, int16_t attr) {
    if (!start_on_screen(col, row)) return;
    int run = count < SCREEN_COLS - col ? count : SCREEN_COLS - col;
    int index = cell_index(col, row);
    if (run_in_buffer(index, run)) {
        uint8_t* cell = screen_buffer + index * 2;
        const uint64_t chars = four_cells(0xFF, 0), attrs = four_cells(0, uint8_t(attr));
        int i = 0;
        for (; i + 4 <= run; i += 4, cell += 8) {
            uint64_t four;
            std::memcpy(&four, cell, 8);
            four = (four & chars) | attrs;
            std::memcpy(cell, &four, 8);
        }
        for (; i < run; ++i, cell += 2) cell[1] = uint8_t(attr);
        return;
    }
    for (int i = 0; i < run; ++i) write_attr(index + i, uint8_t(attr));
}

// Only the start is checked, so 4 cells from row 23 colour rows 23 and 24 and add 2 to the dropped
// count.
void fill_attr_col(int16_t col, int16_t row, int16_t count, int16_t attr) {
    if (!start_on_screen(col, row)) return;
    for (int i = 0; i < count; ++i) write_attr(cell_index(col, row + i), uint8_t(attr));
}

void fill_rect(int16_t col, int16_t row, int16_t width, int16_t height, int16_t attr, int16_t ch) {
    for (int i = 0; i < height; ++i) fill_char_row(col, int16_t(row + i), width, attr, ch);
}

// The width excludes the side borders, while height is the distance from top to bottom edge. At
// column 10, row 5, inner width 20 and height 4 put the corners in columns 10 and 31, rows 5 and
// 9, with sides on rows 6 to 8.
void draw_frame(int16_t col, int16_t row, int16_t inner_width, int16_t height, int16_t attr) {
    const int16_t right = int16_t(col + inner_width + 1);
    const int16_t bottom = int16_t(row + height);
    put_cell(col, row, attr, 218);
    fill_char_row(int16_t(col + 1), row, inner_width, attr, 196);
    put_cell(right, row, attr, 191);
    put_cell(col, bottom, attr, 192);
    fill_char_row(int16_t(col + 1), bottom, inner_width, attr, 196);
    put_cell(right, bottom, attr, 217);
    for (int16_t y = int16_t(row + 1); y < bottom; ++y) {
        put_cell(col, y, attr, 179);
        put_cell(right, y, attr, 179);
    }
}

void save_rect(int16_t col, int16_t row, int16_t width, int16_t height, uint8_t* buffer) {
    for (int y = 0; y < height; ++y) {
        // A row's cells follow each other in the buffer (a column past the edge is the
        // next row's), so a row that lies wholly in the buffer is one copy.
        const int start = cell_index(col, row + y);
        if (width > 0 && start >= 0 && start + width <= SCREEN_CELLS) {
            std::memcpy(buffer + y * width * 2, screen_buffer + start * 2, size_t(width) * 2);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int index = cell_index(col + x, row + y);
            uint8_t* out = buffer + (y * width + x) * 2;
            if (in_buffer(index)) {
                out[0] = screen_buffer[index * 2];
                out[1] = screen_buffer[index * 2 + 1];
            } else {
                out[0] = out[1] = 0;
            }
        }
    }
}

// Needs the same width and height as the save, since the buffer records neither. Cells outside the
// screen are dropped and counted here, though saving them was not.
void restore_rect(int16_t col, int16_t row, int16_t width, int16_t height, const uint8_t* buffer) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = buffer + (y * width + x) * 2;
            write_cell(cell_index(col + x, row + y), in[1], in[0]);
        }
    }
}

// Only the low byte is returned, so a stored column of -1 reads as 255.
uint16_t get_cursor_col() {
    return uint16_t(uint8_t(cursor_col));
}
uint16_t get_cursor_row() {
    return uint16_t(uint8_t(cursor_row));
}

// The position is stored as given, without a range check.
void set_cursor_pos(int16_t col, int16_t row) {
    cursor_col = col;
    cursor_row = row;
}

void set_cursor_shape(CursorShape shape) {
    cursor_shape = shape;
}
