// The windows that the editors open themselves, beside the menu tree that leads to them.
#pragma once
#include "ui/window.h"

extern Window ring_window;
extern Window alarm_pick;
extern Window color_grid;
extern Window menu_preview;
extern Window chat_preview;

// The editors' window records as at start-up.
void reset_editor_windows_state();
