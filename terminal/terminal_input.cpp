// Reading the terminal: one read of all that has arrived, the keys named from the
// description's table, and a started sequence held back for its rest. Decoding what was
// read is key_decoder.cpp's.
#include "terminal/terminal_input.h"

#include "terminal/key_table.h"
#include "terminal/ncurses_parts.h"
#include "terminal/terminal_replies.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curses.h>
#include <cwchar>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

namespace {

void forget_found_keys();

// Long enough for an escape sequence to arrive whole over a network link, short enough
// that a lone Esc feels immediate.
constexpr int ESC_DELAY_MS = 25;
// How much longer the rest of a cut-off escape sequence may take.
constexpr int ESCAPE_REST_MS = 25;
// How long the rest of a cut-off reply of the terminal may take: no key is lost by
// waiting, since a key typed meanwhile comes after the reply's bytes.
constexpr int REPLY_REST_MS = 500;

// The terminal is switched to application cursor keys (ESC O A, the description's smkx),
// and terminfo names only those; terminals that ignore the switch send ESC [ A. And Home,
// End and the first function keys have other spellings on other terminals (the Linux
// console, rxvt, screen, tmux). Accept all of them, where the terminal's own description
// leaves the sequence free.
void accept_other_spellings() {
    static const char* const caps[] = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend"};
    for (const char* cap : caps) {
        const char* seq = string_cap(cap);
        if (!seq || std::strlen(seq) != 3) continue;
        if (seq[0] != '\033' || seq[1] != 'O') continue;
        const char normal[] = {'\033', '[', seq[2], 0};
        const int code = key_table_lookup(seq, 3);
        if (code > 0 && key_table_lookup(normal, 3) == 0) define_table_key(normal, code);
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
        if (key_table_lookup(s.seq, std::strlen(s.seq)) == 0) define_table_key(s.seq, s.key);
}

bool names_sequence(const char* cap, const char* seq) {
    const char* value = string_cap(cap);
    return value && std::strcmp(value, seq) == 0;
}

// The keypad stays in its application mode (the description's smkx, sent at start),
// the only mode in which its keys can be told from the main keys: ESC O p ... y, ESC O j
// ... o and, on some terminals, ESC O X and ESC O P ... S. Descriptions name some of these
// as keys of their own (KEY_A1 for keypad 7, kpADD, kpZRO), which would make them cursor
// keys or codes that mean nothing here; so their definitions are taken out, the bytes
// reach the decoder, and it gives the keypad's own key codes.
void claim_keypad() {
    keypad_layout.pf_keys_on_keypad =
        names_sequence("kpNUM", "\033OP") || names_sequence("kpDIV", "\033OQ") ||
        names_sequence("kpMUL", "\033OR") || names_sequence("kpSUB", "\033OS");
    keypad_layout.comma_is_plus = names_sequence("kpADD", "\033Ol");
    std::string finals = "jklmnopqrstuvwxyX";
    if (keypad_layout.pf_keys_on_keypad) finals += "PQRS";
    for (char final : finals) {
        const char seq[] = {'\033', 'O', final, 0};
        remove_table_key(seq);
    }
}

int esc_delay_ms = ESC_DELAY_MS;

// ESCDELAY in the environment is the user's own choice, read as curses programs read it:
// a whole number of milliseconds; one that is no number leaves the curses default of a
// second.
int esc_delay_of(const char* env) {
    if (!env) return ESC_DELAY_MS;
    const int value = environment_number(env);
    return value >= 0 ? value : 1000;
}

bool keys_to_read; // the description's keys are still to be read into the table

} // namespace

void set_terminal_input_modes_keys_later() {
    forget_found_keys();
    esc_delay_ms = esc_delay_of(std::getenv("ESCDELAY"));
    keys_to_read = true;
}

void read_terminal_keys() {
    if (!keys_to_read) return;
    keys_to_read = false;
    // The description's keys; mouse reports are none of them and reach the decoder as
    // they are (see mouse_reporting.cpp).
    build_key_table();
    accept_other_spellings();
    claim_keypad();
}

void set_terminal_input_modes() {
    set_terminal_input_modes_keys_later();
    read_terminal_keys();
}

int escape_delay_ms() {
    return esc_delay_ms;
}

bool keypad_stays_numeric() {
    const char* term = termname();
    if (!term) return false;
    const std::string name = term;
    return name.starts_with("rxvt") || name == "st" || name.starts_with("st-") ||
           name.starts_with("mlterm");
}

std::string keypad_mode_bytes() {
    const char* smkx = string_cap("smkx");
    if (!smkx) return {};
    std::string bytes = smkx;
    if (keypad_stays_numeric())
        for (size_t at; (at = bytes.find(APPLICATION_KEYPAD)) != std::string::npos;)
            bytes.erase(at, 2);
    return bytes;
}

namespace {

// Bytes read from the terminal and not yet handed on: at most the start of an escape
// sequence or of a character whose rest has not come yet, between reads.
unsigned char pending[4096];
size_t pending_length;
int64_t held_since_ms = -1; // when the held-back bytes came; -1: none held
size_t held_length;         // how many of the pending bytes were held back then
bool held_reply;            // what is held back is the start of a reply of the terminal

int64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// How long a started sequence may wait for its rest: the Esc delay (ESCDELAY in the
// environment is the user's own choice) and a little more for a slow link, so a lone Esc
// comes after about 50 ms.
int hold_ms() {
    return held_reply ? REPLY_REST_MS : esc_delay_ms + ESCAPE_REST_MS;
}

// The key the terminal's description (and the spellings added above) gives a sequence
// that starts at bytes: its length and code, or length 0 when it is no key's. partial
// is set when the bytes run out inside what may still become a key.
// The keys found lately, each by its whole sequence: the table is searched once for
// every byte of a sequence, and a key is looked up twice each time it is
// pressed (whether the input is complete, then its items). A sequence that was found is
// found again the same way while the definitions stay: every shorter start of it was only
// the start of keys. Emptied when the definitions change.
struct FoundKey {
    uint8_t length; // 0: an empty entry
    char seq[31];
    int code;
};
FoundKey found_keys[8];
unsigned next_found_key;

void forget_found_keys() {
    for (FoundKey& k : found_keys) k.length = 0;
    next_found_key = 0;
}

size_t keypad_sequence(const unsigned char* bytes, size_t length, int& code, bool& partial) {
    partial = false;
    for (const FoundKey& k : found_keys)
        if (k.length != 0 && k.length <= length && std::memcmp(k.seq, bytes, k.length) == 0) {
            code = k.code;
            return k.length;
        }
    char seq[32];
    for (size_t n = 1; n <= length && n < sizeof seq; ++n) {
        seq[n - 1] = char(bytes[n - 1]);
        seq[n] = 0;
        const int found = key_table_lookup(seq, n);
        if (found > 0) {
            FoundKey& k = found_keys[next_found_key++ % std::size(found_keys)];
            k.length = uint8_t(n);
            std::memcpy(k.seq, seq, n);
            k.code = found;
            code = found;
            return n;
        }
        if (found == 0) return 0;
    }
    partial = length < sizeof seq - 1;
    return 0;
}

// Where the pending bytes stop being complete input: at the start of a reply of the
// terminal or an escape sequence that has not ended yet (one the terminal's description
// names, or one the decoder knows by its form, such as a mouse report), or of a
// character cut off.
size_t complete_length() {
    const size_t reply = unfinished_reply_start(pending, pending_length);
    if (reply < pending_length) return reply;
    size_t esc = pending_length;
    for (size_t k = pending_length; k-- > 0 && pending_length - k <= 16;)
        if (pending[k] == 27) {
            esc = k;
            break;
        }
    if (esc < pending_length) {
        int code = 0;
        bool partial = false;
        keypad_sequence(pending + esc, pending_length - esc, code, partial);
        if (partial) return esc;
        if (ends_in_partial_escape(pending + esc, pending_length - esc)) return esc;
    }
    // A character's first bytes: UTF-8 lead bytes with too few bytes after them.
    for (size_t back = 1; back <= 3 && back <= pending_length; ++back) {
        const unsigned char b = pending[pending_length - back];
        if ((b & 0xC0) == 0x80) continue;
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > back && MB_CUR_MAX > 1) return pending_length - back;
        break;
    }
    return pending_length;
}

// The item of a key the table names.
void add_keypad_item(std::vector<TermInput>& items, int code) {
    TermInput& item = items.emplace_back();
    item.kind = TermInput::keypad;
    item.value = uint32_t(code);
    if (code > KEY_MAX) {
        const char* name = key_table_name(code);
        if (name) item.name = name;
    }
}

// Turns the first length pending bytes into items.
void items_of_pending(std::vector<TermInput>& items, size_t length) {
    size_t i = 0;
    std::mbstate_t state{};
    while (i < length) {
        if (pending[i] == 27) {
            int code = 0;
            bool partial = false;
            if (size_t n = keypad_sequence(pending + i, length - i, code, partial)) {
                add_keypad_item(items, code);
                i += n;
                continue;
            }
        }
        TermInput item;
        wchar_t wch = 0;
        size_t n =
            std::mbrtowc(&wch, reinterpret_cast<const char*>(pending + i), length - i, &state);
        if (n == size_t(-1) || n == size_t(-2) || n == 0) {
            item.value = pending[i]; // not a character of the locale: the byte itself
            n = 1;
            state = std::mbstate_t{};
        } else {
            item.value = uint32_t(wch);
        }
        items.push_back(item);
        i += n;
    }
}

// The usual read of a key pressed: the pending bytes are one whole key of the table, and
// nothing was held back before them. Taken as the full way takes them (complete_length
// finds them complete and items_of_pending makes them the key's item), with the tests
// that find them complete made once and none of the held-back bookkeeping: nothing is
// left to hold. False, with nothing taken, for anything else.
bool take_one_whole_key(std::vector<TermInput>& items) {
    if (held_since_ms >= 0 || pending[0] != 27 || pending[pending_length - 1] >= 0x80 ||
        std::memchr(pending + 1, 27, pending_length - 1))
        return false;
    int code = 0;
    bool partial = false;
    if (keypad_sequence(pending, pending_length, code, partial) != pending_length) return false;
    if (ends_in_partial_escape(pending, pending_length) ||
        unfinished_reply_start(pending, pending_length) < pending_length)
        return false;
    add_keypad_item(items, code);
    pending_length = held_length = 0;
    held_reply = false;
    return true;
}

} // namespace

TerminalRead read_terminal_bytes(int fd) {
    if (pending_length == sizeof pending) return TerminalRead::data; // decode what is there
    ssize_t n = ::read(fd, pending + pending_length, sizeof pending - pending_length);
    if (n > 0) {
        pending_length += size_t(n);
        const size_t held_before = held_length;
        pending_length = remove_terminal_replies(pending, pending_length, &held_length);
        // Held-back bytes that were a reply's start have come whole and gone: what is
        // left waits afresh.
        if (held_length < held_before) held_since_ms = -1;
        return TerminalRead::data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return TerminalRead::nothing;
    return TerminalRead::gone; // end of input, or the terminal hung up (EIO)
}

void take_terminal_input(std::vector<TermInput>& items) {
    if (pending_length == 0) return;
    read_terminal_keys();
    if (take_one_whole_key(items)) return;
    const int64_t now = monotonic_ms();
    const bool waited = held_since_ms >= 0 && now - held_since_ms >= hold_ms();
    // Bytes that waited their time go alone: a key typed after a lone Esc is no Alt key.
    // A reply's start whose rest never came is dropped rather than typed; but a lone ESC P
    // is Alt with P from the keyboard.
    const size_t used = waited ? held_length : complete_length();
    size_t typed = used;
    if (waited && held_reply) {
        typed = unfinished_reply_start(pending, used);
        if (used - typed == 2 && pending[typed + 1] == 'P') typed = used;
    }
    items_of_pending(items, typed);
    std::memmove(pending, pending + used, pending_length - used);
    pending_length -= used;
    if (waited || held_since_ms < 0 || used > 0) held_since_ms = now;
    held_length = pending_length;
    held_reply = unfinished_reply_start(pending, pending_length) < pending_length;
    if (pending_length == 0) held_since_ms = -1;
}

int held_input_wait_ms() {
    if (held_since_ms < 0) return -1;
    const int64_t left = held_since_ms + hold_ms() - monotonic_ms();
    return left > 0 ? int(left) : 0;
}

void forget_terminal_input() {
    pending_length = held_length = 0;
    held_reply = false;
    held_since_ms = -1;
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
