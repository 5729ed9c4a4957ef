// Reading the terminal through curses: the input modes, what has arrived, and the sleep
// until more arrives. Decoding what was read is key_decoder.cpp's.
#include "terminal/terminal_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>

namespace {

// Long enough for an escape sequence to arrive whole over a network link, short enough
// that a lone Esc feels immediate.
constexpr int ESC_DELAY_MS = 25;
// How much longer the rest of a cut-off escape sequence may take.
constexpr int ESCAPE_REST_MS = 25;

// ncurses switches the terminal to application cursor keys (ESC O A), and terminfo
// names only those; terminals that ignore the switch send ESC [ A. And Home, End and the
// first function keys have other spellings on other terminals (the Linux console, rxvt,
// screen, tmux). Accept all of them, where the terminal's own description leaves the
// sequence free.
void accept_other_spellings() {
    static const char* const caps[] = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend"};
    for (const char* cap : caps) {
        const char* seq = tigetstr(cap);
        if (!seq || seq == (const char*)-1 || std::strlen(seq) != 3) continue;
        if (seq[0] != '\033' || seq[1] != 'O') continue;
        const char normal[] = {'\033', '[', seq[2], 0};
        const int code = key_defined(seq);
        if (code > 0 && key_defined(normal) == 0) define_key(normal, code);
    }
    struct Spelling {
        const char* seq;
        int key;
    };
    static const Spelling spellings[] = {
        {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},
        {"\033[8~", KEY_END},   {"\033[H", KEY_HOME},   {"\033[F", KEY_END},
        {"\033OH", KEY_HOME},   {"\033OF", KEY_END},    {"\033OM", KEY_ENTER},
        {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
        {"\033[14~", KEY_F(4)}, {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},
        {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},  {"\033[[E", KEY_F(5)},
        {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
        {"\033OS", KEY_F(4)},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const Spelling& s : spellings)
        if (key_defined(s.seq) == 0) define_key(s.seq, s.key);
}

bool names_sequence(const char* cap, const char* seq) {
    const char* value = tigetstr(cap);
    return value && value != (const char*)-1 && std::strcmp(value, seq) == 0;
}

// The keypad stays in its application mode (the description's smkx, sent by keypad()),
// the only mode in which its keys can be told from the main keys: ESC O p ... y, ESC O j
// ... o and, on some terminals, ESC O X and ESC O P ... S. Descriptions name some of these
// as keys of their own (KEY_A1 for keypad 7, kpADD, kpZRO), and ncurses would hand them
// over as cursor keys or as codes that mean nothing here; so their definitions are taken
// out, the bytes reach the decoder, and it gives the keypad's own key codes.
void claim_keypad() {
    keypad_layout.pf_keys_on_keypad =
        names_sequence("kpNUM", "\033OP") || names_sequence("kpDIV", "\033OQ") ||
        names_sequence("kpMUL", "\033OR") || names_sequence("kpSUB", "\033OS");
    keypad_layout.comma_is_plus = names_sequence("kpADD", "\033Ol");
    std::string finals = "jklmnopqrstuvwxyX";
    if (keypad_layout.pf_keys_on_keypad) finals += "PQRS";
    for (char final : finals) {
        const char seq[] = {'\033', 'O', final, 0};
        if (key_defined(seq) != 0) define_key(seq, 0);
    }
}

} // namespace

void set_terminal_input_modes() {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // ESCDELAY in the environment is the user's own choice; ncurses reads it.
    if (!std::getenv("ESCDELAY")) set_escdelay(ESC_DELAY_MS);
    accept_other_spellings();
    claim_keypad();
    // Mouse reports reach the decoder as they are (see mouse_reporting.cpp).
    define_key(nullptr, KEY_MOUSE);
}

std::vector<TermInput> read_terminal_input(int fd) {
    std::vector<TermInput> items = read_terminal_input();
    // An escape sequence cut off by a slow link: give its rest a moment more than
    // ncurses' own Esc delay (a lone Esc then comes after about 50 ms in all).
    for (int more = 0; more < 8 && !items.empty() && ends_in_partial_escape(items); ++more) {
        if (!wait_readable(fd, -1, ESCAPE_REST_MS)) break;
        std::vector<TermInput> rest = read_terminal_input();
        items.insert(items.end(), rest.begin(), rest.end());
    }
    return items;
}

std::vector<TermInput> read_terminal_input() {
    std::vector<TermInput> items;
    nodelay(stdscr, TRUE);
    for (;;) {
        wint_t wch = 0;
        int status = wget_wch(stdscr, &wch);
        if (status == ERR) break;
        TermInput item;
        if (status == KEY_CODE_YES) {
            if (wch == KEY_RESIZE) continue; // resizes come through SIGWINCH
            item.kind = TermInput::keypad;
            item.value = uint32_t(wch);
            if (wch > KEY_MAX) {
                const char* name = keyname(int(wch));
                if (name) item.name = name;
            }
        } else {
            item.kind = TermInput::character;
            item.value = uint32_t(wch);
        }
        items.push_back(item);
    }
    return items;
}

bool wait_readable(int fd, int extra_fd, int timeout_ms) {
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {extra_fd, POLLIN, 0}};
    int count = extra_fd >= 0 ? 2 : 1;
    int ready = poll(fds, nfds_t(count), timeout_ms < 0 ? -1 : timeout_ms);
    return ready > 0;
}

bool terminal_gone(int fd) {
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) return false;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable with nothing to read is the end of input.
    int waiting = 0;
    return (pfd.revents & POLLIN) && ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
}
