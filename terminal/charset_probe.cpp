// Asking the terminal whether it draws UTF-8: a locale of plain ASCII (the C locale, no
// locale set up at all) says nothing about the terminal, which may be in UTF-8 or take
// each byte as a character of its own 8-bit set.
#include "terminal/ncurses_parts.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_replies.h"

#include <cerrno>
#include <ctime>
#include <curses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

namespace {

int64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

ProbedCharset probe_terminal_charset(int timeout_ms) {
    const char* cup = string_cap("cup");
    if (!cup || terminal_lines() < 1) return ProbedCharset::unknown;
    const int reports_before = terminal_replies.reports;
    std::string probe = tiparm(cup, terminal_lines() - 1, 0);
    probe += "\xC3\xA9\033[6n"; // é, then: where is the cursor?
    output_send_now(probe);
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (terminal_replies.reports == reports_before) {
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0) return ProbedCharset::unknown;
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&fd, 1, int(left));
        if (ready < 0 && errno != EINTR) return ProbedCharset::unknown;
        // What comes is read into the input's bytes, where the report is taken out and
        // keys typed before it stay.
        if (ready > 0 && read_terminal_bytes(STDIN_FILENO) == TerminalRead::gone)
            return ProbedCharset::unknown;
    }
    switch (terminal_replies.report_col) {
    case 2:
        return ProbedCharset::utf8;
    case 3:
        return ProbedCharset::narrow;
    default:
        return ProbedCharset::unknown;
    }
}
