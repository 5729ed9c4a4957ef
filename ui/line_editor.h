// Editing a field in place: the one-line editor and the string and number items.
#pragma once
#include "settings/typed_path.h"

#include <cstdint>

struct Window;

constexpr uint8_t FIELD_FILL_CHAR = 176;
constexpr int16_t EDIT_MAX_LENGTH = 80;

extern char edit_buffer[81];
// An empty edit_buffer, as at start-up.
void reset_line_editor_state();

// Edits a text of at most max_length characters after label at (col, row). Returns
// edit_buffer with the text, or nullptr when cancelled.
char* edit_line(int16_t col, int16_t row, int16_t attr, const char* label, const char* initial,
                int16_t max_length);
void edit_string_item(Window* w);
void edit_number_item(Window* w);
// The number at the start of a text: leading blanks, one sign, digits up to the first
// non-digit; 0 when there are none. Kept to 16 bits, as the settings hold it.
int16_t parse_number(const char* text);
