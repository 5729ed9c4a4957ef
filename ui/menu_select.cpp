/*
 * Every selection answers -1 at once, with no key read and nothing drawn.
 */
#include "ui/menu_select.h"

int16_t select_item(Window*) { return -1; }
void clear_description_line() {}
