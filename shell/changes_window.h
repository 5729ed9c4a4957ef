// F2 in the menus: the Changes window, which lists every setting whose value differs from
// the file as read (and what another program changed in the file meanwhile) and puts the
// sysop's changes back one by one or all at once.
#pragma once

struct Window;

// The F2 hook of the menus: opens the window when w and every window under it are menus
// of the menu tree (not inside a field, the color picker or the ring editor).
void changes_key(Window* w);

// Runs the window: the list, or a box saying there is nothing to list.
void run_changes_window();

// The windows as at start-up.
void reset_changes_window_state();

extern Window changes_box;
extern Window revert_all_pick;
extern Window no_changes_box;
