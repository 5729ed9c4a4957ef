// The terminal's size: following a change and the notice shown while it is too small.
// When to look is the real terminal's to decide.
#include "terminal/ncurses_parts.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

namespace {

int rows_now = 24, cols_now = 80; // the terminal's size as last taken

// A size from the environment: a whole positive number, else 0.
int environment_size(const char* name) {
    const int n = environment_number(std::getenv(name));
    return n > 0 ? n : 0;
}

int described_size(const char* name) {
    const int n = tigetnum(name);
    return n > 0 ? n : 0;
}

} // namespace

int environment_number(const char* value) {
    if (!value || !*value) return -1;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 0);
    return *end || errno != 0 || n < 0 || n >= INT_MAX ? -1 : int(n);
}

void choose_size_source() {
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_now = ws.ws_row;
        cols_now = ws.ws_col;
        return;
    }
    rows_now = environment_size("LINES");
    cols_now = environment_size("COLUMNS");
    if (rows_now == 0) rows_now = described_size("lines");
    if (cols_now == 0) cols_now = described_size("cols");
    if (rows_now == 0) rows_now = 24;
    if (cols_now == 0) cols_now = 80;
}

bool follow_terminal_size() {
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    if (ws.ws_row == rows_now && ws.ws_col == cols_now) return false;
    rows_now = ws.ws_row;
    cols_now = ws.ws_col;
    return true;
}

int terminal_lines() {
    return rows_now;
}

int terminal_cols() {
    return cols_now;
}

bool terminal_size_ok() {
    return cols_now >= NEEDED_COLS && rows_now >= NEEDED_ROWS;
}

int rows_left_off() {
    return rows_now >= NEEDED_ROWS && rows_now < SCREEN_ROWS ? SCREEN_ROWS - rows_now : 0;
}

std::vector<std::string> size_notice(int cols, int rows, bool at_start) {
    // Short lines, so that most of the notice fits even a very small window. Formatted
    // into small buffers: strings built from to_string pieces make this rarely run code
    // several kilobytes, all of it in memory from the start.
    char needed[48];
    char now[48];
    std::snprintf(needed, sizeof needed, "of at least %dx%d.", NEEDED_COLS, NEEDED_ROWS);
    std::snprintf(now, sizeof now, "This one is %dx%d.", cols, rows);
    std::vector<std::string> notice;
    for (const char* line : {"Tamsetup needs a terminal", (const char*)needed, (const char*)now,
                             "Please enlarge the window."})
        notice.emplace_back(line);
    if (at_start) notice.emplace_back("Esc ends Tamsetup.");
    return notice;
}
