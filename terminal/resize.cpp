// The terminal's size: following a change and the notice shown while it is too small.
// When to look is the real terminal's to decide.
#include "terminal/ncurses_parts.h"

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
    // Short lines, so that most of the notice fits even a very small window.
    std::vector<std::string> lines = {
        "Tamsetup needs a terminal",
        "of at least " + std::to_string(NEEDED_COLS) + "x" + std::to_string(NEEDED_ROWS) + ".",
        "This one is " + std::to_string(cols) + "x" + std::to_string(rows) + ".",
        "Please enlarge the window.",
    };
    if (at_start) lines.push_back("Esc ends Tamsetup.");
    return lines;
}
