#include "editors/menu_tree.h"

// The windows that the editors open themselves: the ring grid, the alarm list, the color
// grid and the two color previews.
Window ring_window;
Window alarm_pick;
Window color_grid;
Window menu_preview;
Window chat_preview;
