#include "ui/line_editor.h"

char edit_buffer[81];

char* edit_line(int16_t, int16_t, int16_t, const char*, const char*, int16_t) { return nullptr; }
void edit_string_item(Window*) {}
void edit_number_item(Window*) {}
char* normalize_name(char* text) { return text; }
