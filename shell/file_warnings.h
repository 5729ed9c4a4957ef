// The warnings about the settings file at start, and the question "Quit and save" asks
// before it writes over a file that was not understood.
#pragma once
#include "settings/file_status.h"

struct Window;

// The warning window at start, in the style of the version warnings; its rows are made
// for the outcome when it is shown.
extern Window load_warning_box;
// Shows the warning that load_outcome calls for (with the file's name and, where there
// is one, the reason), and waits for a key or a click; nothing when no warning is due.
void show_load_warning();

// The small pick window: write over the file, or back to the menu.
extern Window overwrite_pick;
// True when "Quit and save" may write: no question is due for load_outcome, or the sysop
// chose to write over the file. Back to the menu (or Esc) answers false, edits kept.
bool overwrite_confirmed();

// Both windows as at start, their rows cleared.
void reset_file_warnings_state();
