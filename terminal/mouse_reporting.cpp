// Switching the terminal's mouse reports on and off. Decoding the reports is the key
// decoder's; when they are wanted is the mouse driver's to say.
#include "terminal/mouse_reporting.h"

#include "terminal/ncurses_parts.h"

#include <cstdio>
#include <cstring>
#include <curses.h>
#include <term.h>

// The reports are switched on and decoded here rather than by ncurses: its decoder merges
// a press and release that arrive in one read into one event and can lose the press.
// Press and release reporting (mode 1000) only; SGR coordinates (mode 1006) where the
// terminal's description says its reports are SGR ones.

namespace {

bool reporting;

const char* kmous() {
    return string_cap("kmous");
}

} // namespace

bool terminal_reports_mouse() {
    return kmous() != nullptr;
}

void switch_mouse_reporting(bool on) {
    if (on == reporting) return;
    reporting = on;
    const char* report = kmous();
    const bool sgr = report && std::strcmp(report, "\033[<") == 0;
    // Written straight to the terminal, and flushed at once (the writer's bytes go past
    // stdio): these are whole sequences.
    if (on)
        std::fputs(sgr ? "\033[?1000h\033[?1006h" : "\033[?1000h", stdout);
    else
        std::fputs(sgr ? "\033[?1006l\033[?1000l" : "\033[?1000l", stdout);
    std::fflush(stdout);
}

bool mouse_reporting_on() {
    return reporting;
}
