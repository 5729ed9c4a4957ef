#include "editors/color_editors.h"

#include "ui/window.h"

int16_t edit_menu_color(Window* w) { return w->current; }
int16_t edit_chat_color(Window* w) { return w->current; }
void pick_color(uint16_t*, int) {}
