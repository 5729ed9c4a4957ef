// The real terminal: reads its description, sets its modes up and gives them back,
// presents the cells, waits for input, and handles resizes, suspends and ending signals.
// Each of those is done by its own file; this one puts them together behind the terminal
// seam.
#include "terminal/ncurses_terminal.h"

#include "terminal/input_wait.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/mouse_reporting.h"
#include "terminal/narrow_glyphs.h"
#include "terminal/ncurses_parts.h"
#include "terminal/terminal_input.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curses.h>
#include <langinfo.h>
#include <string>
#include <term.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class NcursesTerminal final : public Terminal {
  public:
    bool open();
    void present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape) override;
    const std::vector<InputEvent>& wait_input(int64_t deadline_ms) override;
    int64_t now_ms() override;
    bool can_report_mouse() override { return mouse_capable; }
    void set_mouse_reporting(bool on) override;
    int color_count() override { return colors; }
    int row_count() override { return start_rows; }
    void restore() override;
    void act_on_signals() override;
    bool is_open() const { return opened; }

  private:
    // Takes what has arrived and adds what the program is to have to events; true when
    // that is something (or Esc ended the wait at start).
    bool take_input(std::vector<InputEvent>& events);
    // Acts on signals that have come (woken: the wake pipe has something to empty);
    // true after a resize.
    bool handle_signals(bool woken);
    void suspend();
    [[noreturn]] void end_by_signal(int sig);
    void show();
    // Every cell sent again, whatever the writer believes the terminal shows.
    void repaint();
    bool waiting_at_start = false;
    bool escape_at_start = false;
    bool too_small = false;

    bool opened = false;
    ColorMode mode = ColorMode::mono;
    int colors = 0;
    int start_rows = SCREEN_ROWS;
    bool mouse_capable = false;
    // The last presentation asked for, shown again after a resize.
    const uint8_t* cells = nullptr;
    int cursor_col = 0, cursor_row = 0;
    CursorShape shape = CursorShape::normal;
};

NcursesTerminal the_terminal;

// Longer than the clock's minute, so that the clock's own minute never takes two wakes.
constexpr int64_t MAX_SLEEP_MS = 120000;

void restore_at_exit() {
    if (the_terminal.is_open()) the_terminal.restore();
}

// The colors and color pairs the description gives, where it can set colors at all.
bool described_color_setting() {
    auto has = [](const char* name) { return string_cap(name) != nullptr; };
    return (has("setaf") && has("setab")) || (has("setf") && has("setb")) || has("scp");
}

int described_colors() {
    const int colors = tigetnum("colors");
    return colors > 0 && tigetnum("pairs") > 0 && described_color_setting() ? colors : 0;
}

int described_pairs() {
    const int pairs = tigetnum("pairs");
    return pairs > 0 && described_colors() > 0 ? pairs : 0;
}

// How long the terminal may take to say how it draws, before the first screen.
constexpr int CHARSET_PROBE_MS = 150;

// The locale the program started in, when it was one of plain ASCII taken as UTF-8.
std::string ascii_locale;

// The locale's character set decides how the cells are drawn (narrow_glyphs.h). A locale
// of plain ASCII (C, POSIX) is the usual sign of no locale set up at all, and says nothing
// about the terminal: it is taken as UTF-8 unless TAMSETUP_CHARSET asks for the drawing
// without UTF-8. True when the terminal is to be asked how it draws: in such a locale,
// with TAMSETUP_CHARSET naming no drawing.
bool choose_locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    const char* forced = std::getenv("TAMSETUP_CHARSET");
    const bool chosen = forced && (choose_charset(forced, "UTF-8") != Charset::utf8 ||
                                   choose_charset(forced, "") == Charset::utf8);
    const bool narrow = forced && choose_charset(forced, "UTF-8") != Charset::utf8;
    if (narrow || !codeset || std::strcmp(codeset, "ANSI_X3.4-1968") != 0) return false;
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    ascii_locale = name ? name : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return !chosen;
}

// The terminal's word on the drawing in a locale of plain ASCII: a terminal that takes
// each byte as a character gets the drawing without UTF-8 (the locale's own set, which is
// ASCII, and the line-drawing set); no answer keeps UTF-8.
void follow_probed_charset() {
    if (probe_terminal_charset(CHARSET_PROBE_MS) == ProbedCharset::narrow)
        std::setlocale(LC_CTYPE, ascii_locale.c_str());
}

bool refuse(const char* why, const char* term = nullptr) {
    if (term)
        std::fprintf(stderr, "tamsetup: %s (TERM=%s)\n", why, term);
    else
        std::fprintf(stderr, "tamsetup: %s\n", why);
    return false;
}

bool NcursesTerminal::open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return refuse("standard input and output must be a terminal");
    const char* term = std::getenv("TERM");
    if (!term) return refuse("the terminal type is not set (TERM is unset)");
    if (!*term) return refuse("the terminal type is not set (TERM is empty)");
    // The description, read once and kept for the program's life.
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK)
        return refuse(status == -1 ? "no terminal description database found"
                                   : "the terminal type is unknown",
                      term);
    if (!string_cap("cup")) {
        del_curterm(cur_term);
        return refuse("the terminal cannot place the cursor", term);
    }

    const bool ask_charset = choose_locale();
    save_terminal_modes();
    choose_size_source();
    set_program_modes();
    opened = true;
    std::atexit(restore_at_exit);

    output_hold_setup();
    set_terminal_input_modes_keys_later();
    if (ask_charset) follow_probed_charset();
    mode = choose_color_mode(described_colors(), described_pairs(),
                             [](const char* name) -> const char* { return std::getenv(name); });
    mode = output_start(mode);
    colors = mode == ColorMode::mono         ? 0
             : mode == ColorMode::ansi8      ? 8
             : mode == ColorMode::bright_sgr ? 16
                                             : described_colors();
    mouse_capable = terminal_reports_mouse();
    install_signal_handlers(output_emergency_reset());

    // Too small to start: the notice until the window is large enough, or Esc.
    if (!terminal_size_ok()) {
        waiting_at_start = true;
        too_small = true;
        show();
        while (too_small && !escape_at_start) wait_input(-1);
        waiting_at_start = false;
        if (escape_at_start) {
            restore();
            return refuse("the terminal is smaller than 80x24");
        }
    }
    // The screen has 25 rows on 24 too.
    start_rows = terminal_lines() < SCREEN_ROWS ? SCREEN_ROWS : terminal_lines();
    return true;
}

void NcursesTerminal::show() {
    if (too_small) {
        output_show_lines(size_notice(terminal_cols(), terminal_lines(), waiting_at_start));
    } else if (cells) {
        output_present(cells, cursor_col, cursor_row, shape);
    }
}

void NcursesTerminal::present(const uint8_t* new_cells, int col, int row, CursorShape new_shape) {
    cells = new_cells;
    cursor_col = col;
    cursor_row = row;
    shape = new_shape;
    if (!too_small) output_present(cells, col, row, new_shape);
    read_terminal_keys();
}

// Ended from outside: give the terminal back and leave without saving anything.
void NcursesTerminal::end_by_signal(int sig) {
    restore();
    std::fflush(nullptr);
    _exit(128 + sig);
}

// Ctrl-L, as Unix programs have it: the screen painted afresh over whatever another
// program wrote on the terminal. It is the terminal's key, not the program's: no field
// types it and no window sees it.
bool is_repaint_key(const InputEvent& e) {
    static const uint16_t ctrl_l = ascii_key_code(12);
    return e.kind == InputEvent::key && e.code == ctrl_l;
}

void NcursesTerminal::repaint() {
    output_invalidate();
    show();
}

void NcursesTerminal::act_on_signals() {
    if (int sig = pending_termination()) end_by_signal(sig);
    if (terminal_gone(STDIN_FILENO)) end_by_signal(SIGHUP);
}

bool NcursesTerminal::handle_signals(bool woken) {
    if (woken) clear_signal_wake();
    if (int sig = pending_termination()) end_by_signal(sig);
    if (take_suspend()) suspend();
    if (take_resize() && follow_terminal_size()) {
        // What was typed at the notice reaches nobody, the start of a sequence too.
        if (too_small) forget_terminal_input();
        too_small = !terminal_size_ok();
        // Everything again: the terminal may have lost or shifted what it showed.
        repaint();
        return true;
    }
    return false;
}

// Ctrl-Z reaches the program as a key; a SIGTSTP from outside suspends it with the
// terminal given back meanwhile, and everything comes back when it continues.
void NcursesTerminal::suspend() {
    const bool mouse = mouse_reporting_on();
    switch_mouse_reporting(false);
    output_finish();
    restore_terminal_modes();
    stop_now();
    // Continued: the program's modes and the terminal's set-up again, sent with the
    // screen painted afresh.
    set_program_modes();
    follow_terminal_size();
    too_small = !terminal_size_ok();
    output_invalidate();
    output_hold_setup();
    if (too_small || cells) {
        show();
    } else {
        output_send_now({});
    }
    if (mouse) switch_mouse_reporting(true);
}

// events is empty when this is called.
bool NcursesTerminal::take_input(std::vector<InputEvent>& events) {
    static std::vector<TermInput> items; // kept, so that a key allocates nothing
    items.clear();
    take_terminal_input(items);
    if (items.empty()) return false;
    decode_terminal_input(items, events);
    if (std::erase_if(events, is_repaint_key) > 0) repaint();
    if (too_small) {
        // Keys and clicks meant for a screen that can't be seen are dropped; at start Esc
        // gives up.
        for (const InputEvent& e : events)
            if (waiting_at_start && e.kind == InputEvent::key && e.code == KEY_CODE_ESC)
                escape_at_start = true;
        events.clear();
        return escape_at_start;
    }
    // Clicks on a terminal that leaves the screen's top row off are one row lower on the
    // screen.
    for (InputEvent& e : events)
        if (e.kind != InputEvent::key) e.row += rows_left_off();
    return !events.empty();
}

const std::vector<InputEvent>& NcursesTerminal::wait_input(int64_t deadline_ms) {
    std::vector<InputEvent>& events = input;
    events.clear();
    // One pass costs one wait and, when the terminal has something, one read of all of
    // it; the wake pipe is read only when a signal has written to it.
    bool woken = false;
    ready_descriptors.clear();
    for (;;) {
        // A resize returns too, so that the program goes on at once at the new size.
        if (handle_signals(woken)) return events;
        if (take_input(events)) return events;
        int64_t due = -1;
        if (deadline_ms >= 0) {
            const int64_t now = now_ms();
            if (deadline_ms - now <= 0) return events;
            // Back to the program at least every two minutes: when the clock has been
            // set back, the clock and the blanker work out their due times afresh.
            due = std::min(deadline_ms, now + MAX_SLEEP_MS);
        }
        // The terminal, the wake pipe and the program's own descriptors.
        const WaitFound found =
            wait_readable_or_due(STDIN_FILENO, signal_wake_fd(), watched_descriptors,
                                 watched_generation, due, held_input_wait_ms(), ready_descriptors);
        woken = found.woken;
        if (found.terminal) {
            // Hung up, or input ended with SIGHUP ignored: nothing will ever come.
            if (read_terminal_bytes(STDIN_FILENO) == TerminalRead::gone) end_by_signal(SIGHUP);
            keep_crash_shape_current();
        }
        // The program reads its own descriptors; what the terminal brought goes with them.
        if (!ready_descriptors.empty()) {
            if (!handle_signals(woken)) take_input(events);
            return events;
        }
        // Slept to the deadline, or as long as it seemed: the program works out its due
        // times afresh, which also catches a clock set back meanwhile. (A sleep that only
        // waited out held-back bytes goes on: they go as they are now.)
        if (found.due) return events;
    }
}

int64_t NcursesTerminal::now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void NcursesTerminal::set_mouse_reporting(bool on) {
    if (mouse_capable) switch_mouse_reporting(on);
}

void NcursesTerminal::restore() {
    if (!opened) return;
    remove_signal_handlers();
    close_input_wait();
    switch_mouse_reporting(false);
    output_finish();
    restore_terminal_modes();
    opened = false;
}

} // namespace

Terminal* open_ncurses_terminal() {
    if (the_terminal.is_open()) return &the_terminal;
    return the_terminal.open() ? &the_terminal : nullptr;
}
