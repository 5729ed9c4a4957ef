// Context help from the program's own help file, tamsetup.hlp: F1 in a menu or an editor
// asks for a topic and an item, and the viewer shows the matching topic's text in a
// framed window until a key or a click.
#pragma once
#include "help/help_file.h"
#include "ui/window.h"
#include <cstdint>
#include <cstdio>

// The help file, open for the whole run; null when it could not be opened.
extern FILE* help_file;
// How much of it a search reads: its size when it was opened, at most HELP_FILE_LIMIT.
extern long help_file_bytes;
// The viewer's window, placed and sized from each topic line before it opens.
extern Window help_window;
// "Help has not been loaded." and "Help is not available on this item."
extern Window help_not_loaded_box;
extern Window help_missing_box;
// The help file closed and the viewer's windows as at start-up.
void reset_help_viewer_state();

// The most of the help file that a search reads: far more than any help file needs, and
// little enough that F1 stays quick whatever stands under the name. Topics past it are
// not found.
constexpr long HELP_FILE_LIMIT = 1024 * 1024;

// Called now and then while the help file is searched, so that the search ends the
// program at once on a termination signal or a hang-up, as a wait would; the shell
// points it at the terminal's act_on_signals. Null: nothing is called.
extern void (*help_signal_check)();

// Shows the help for item index of topic (the key ":topic" and the index in two or more
// digits); returns once the help window is closed again.
void show_help(const char* topic, int16_t index);
