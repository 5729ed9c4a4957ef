// The terminal's size: following a change and the notice shown while it is too small.
// When to look is the real terminal's to decide.
#include "terminal/ncurses_parts.h"

#include <cstdio>
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

void choose_size_source() {
    struct winsize ws = {};
    const bool reported =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
    use_tioctl(reported ? TRUE : FALSE);
}

bool follow_terminal_size() {
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
    resize_term(ws.ws_row, ws.ws_col);
    return true;
}

bool terminal_size_ok() {
    return COLS >= NEEDED_COLS && LINES >= NEEDED_ROWS;
}

int rows_left_off() {
    return LINES >= NEEDED_ROWS && LINES < SCREEN_ROWS ? SCREEN_ROWS - LINES : 0;
}

std::vector<std::string> size_notice(int cols, int rows, bool at_start) {
    // Short lines, so that most of the notice fits even a very small window. Formatted
    // into small buffers: strings built from to_string pieces make this rarely run code
    // several kilobytes, all of it in memory from the start.
    char needed[48];
    char now[48];
    std::snprintf(needed, sizeof needed, "of at least %dx%d.", NEEDED_COLS, NEEDED_ROWS);
    std::snprintf(now, sizeof now, "This one is %dx%d.", cols, rows);
    std::vector<std::string> lines;
    for (const char* line : {"Tamsetup needs a terminal", (const char*)needed, (const char*)now,
                             "Please enlarge the window."})
        lines.emplace_back(line);
    if (at_start) lines.emplace_back("Esc ends Tamsetup.");
    return lines;
}
