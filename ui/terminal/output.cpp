#include "ui/terminal/cp437.h"
#include "ui/terminal/ncurses_parts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <term.h>

namespace {

ColorMode color_mode;
uint8_t shown[SCREEN_BYTES]; // what the terminal shows, as cells
bool shown_valid;

enum class CursorState : uint8_t { unknown, hidden, normal, block };
CursorState cursor_state = CursorState::unknown;
// Whether the terminal takes DECSCUSR (CSI n SP q) for the cursor's shape: terminals of
// the xterm family do, though their terminfo rarely says so (capability Ss).
bool shape_sequences;
bool shape_changed;

bool capability(const char* name) {
    const char* value = tigetstr(name);
    return value && value != (const char*)-1 && *value;
}

bool xterm_family() {
    const char* term = std::getenv("TERM");
    if (!term) return false;
    static const char* const families[] = {"xterm",   "tmux",    "screen",    "rxvt",  "vte",
                                           "gnome",   "konsole", "alacritty", "kitty", "foot",
                                           "wezterm", "st-",     "contour"};
    for (const char* family : families)
        if (std::strncmp(term, family, std::strlen(family)) == 0) return true;
    return false;
}

// Written straight to the terminal: ncurses has no call for it, and its own buffered
// output only goes out, in whole sequences, at the next doupdate.
void send_shape(int decscusr) {
    if (!shape_sequences) return;
    const char* ss = tigetstr("Ss");
    if (ss && ss != (const char*)-1 && *ss) {
        std::fputs(tiparm(ss, decscusr), stdout);
    } else {
        std::fprintf(stdout, "\033[%d q", decscusr);
    }
    std::fflush(stdout);
    shape_changed = true;
}

void set_cursor_state(CursorState state) {
    if (state == cursor_state) return;
    cursor_state = state;
    switch (state) {
    case CursorState::hidden:
        curs_set(0);
        break;
    case CursorState::normal:
        curs_set(1);
        send_shape(0); // the terminal's own cursor
        break;
    case CursorState::block:
        curs_set(2);
        send_shape(2); // a steady block
        break;
    case CursorState::unknown:
        break;
    }
}

void draw_cell(int index, uint8_t ch, uint8_t attr) {
    const DosLook look = dos_look(color_mode, attr);
    wchar_t text[2] = {look.blank ? L' ' : wchar_t(cp437_to_unicode(ch)), 0};
    attr_t video = A_NORMAL;
    if (look.bold) video |= A_BOLD;
    if (look.reverse) video |= A_REVERSE;
    if (look.underline) video |= A_UNDERLINE;
    int pair = look.pair;
    cchar_t cell;
    setcchar(&cell, text, video, 0, &pair);
    // The bottom-right cell answers ERR (the cursor cannot move past it with scrolling
    // off) although it is drawn; nothing to do about that.
    (void)mvwadd_wch(stdscr, index / SCREEN_COLS, index % SCREEN_COLS, &cell);
}

} // namespace

void output_start(ColorMode mode) {
    color_mode = mode;
    shown_valid = false;
    cursor_state = CursorState::unknown;
    shape_sequences = capability("Ss") || xterm_family();
    apply_dos_colors(mode);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    werase(stdscr);
}

void output_invalidate() {
    shown_valid = false;
    cursor_state = CursorState::unknown;
}

void output_present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape) {
    bool drew = false;
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        const uint8_t ch = cells[i * 2], attr = cells[i * 2 + 1];
        if (shown_valid && shown[i * 2] == ch && shown[i * 2 + 1] == attr) continue;
        draw_cell(i, ch, attr);
        shown[i * 2] = ch;
        shown[i * 2 + 1] = attr;
        drew = true;
    }
    shown_valid = true;

    // A cursor placed off the 80 x 25 screen is hidden, as it is on the PC screen.
    const bool on_screen =
        cursor_col >= 0 && cursor_col < SCREEN_COLS && cursor_row >= 0 && cursor_row < SCREEN_ROWS;
    const CursorState before = cursor_state;
    int old_row, old_col;
    getyx(stdscr, old_row, old_col);
    if (on_screen) wmove(stdscr, cursor_row, cursor_col);
    set_cursor_state(!on_screen                    ? CursorState::hidden
                     : shape == CursorShape::block ? CursorState::block
                                                   : CursorState::normal);
    const bool moved = on_screen && (old_row != cursor_row || old_col != cursor_col);
    if (!drew && !moved && before == cursor_state) return;
    wnoutrefresh(stdscr);
    doupdate();
}

void output_show_lines(const std::vector<std::string>& text) {
    werase(stdscr);
    for (size_t i = 0; i < text.size() && int(i) < LINES; ++i)
        mvwaddnstr(stdscr, int(i), 0, text[i].c_str(), COLS);
    set_cursor_state(CursorState::hidden);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    output_invalidate();
}

void output_finish() {
    if (shape_changed) send_shape(0);
    curs_set(1);
    cursor_state = CursorState::unknown;
    if (!capability("smcup")) {
        // No alternate screen (the Linux console): leave a clear screen, cursor home.
        wattrset(stdscr, A_NORMAL);
        werase(stdscr);
        wmove(stdscr, 0, 0);
        clearok(curscr, TRUE);
        wrefresh(stdscr);
    }
}

std::string output_emergency_reset() {
    std::string reset;
    auto add = [&reset](const char* name) {
        const char* value = tigetstr(name);
        if (value && value != (const char*)-1) reset += value;
    };
    reset += "\033[?1000l\033[?1002l\033[?1006l"; // mouse reports off
    add("sgr0");
    add("rmkx"); // cursor and keypad keys back in their normal mode, as endwin leaves them
    add("cnorm");
    if (shape_sequences) reset += "\033[0 q";
    add("rmcup");
    return reset;
}
