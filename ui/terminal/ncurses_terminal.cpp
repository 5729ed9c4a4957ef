/*
 * Opening prints a notice to stderr and yields null, so check the result before use.
 */
#include "ui/terminal/ncurses_terminal.h"

#include <cstdio>

Terminal* open_ncurses_terminal() {
    std::fputs("tamsetup: no terminal support is built in\n", stderr);
    return nullptr;
}
