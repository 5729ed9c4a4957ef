// The real terminal, presented through ncursesw.
#pragma once
#include "terminal/terminal.h"

// Opens the terminal on standard input and output. When that is impossible (not a
// terminal, unknown terminal type) it writes one line saying why to standard error and
// returns nullptr.
Terminal* open_ncurses_terminal();
