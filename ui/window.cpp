#include "ui/window.h"

// Placeholder until the window toolkit is built.
void draw_item_text(int16_t, int16_t, int16_t, const char*, int16_t, const void*) {}
void recolor_item(int16_t, int16_t, const char*) {}
void draw_items(Window*) {}
int16_t open_window(Window*) { return 0; }
void close_window(Window*) {}
int16_t print_at(int16_t, int16_t, int16_t, const char*, ...) { return 0; }
int16_t redraw_window(Window*) { return 0; }
