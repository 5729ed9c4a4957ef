// The key decoder: curses keys, escape sequences and mouse reports into the program's input
// events. Reading the terminal is terminal_input.cpp's; the events go to the idle pump.
#include "terminal/key_decoder.h"

#include "terminal/cp437.h"
#include "terminal/key_codes.h"

#include <algorithm>
#include <curses.h>

KeypadLayout keypad_layout;

namespace {

struct KeypadEntry {
    int key;
    uint16_t code;
};

// ncurses' keypad keys and their BIOS codes. The keypad's own keys (KEY_A1 ... KEY_C3)
// are the cursor keys they are printed with, and shifted cursor keys are the keys
// themselves, as on a PC keyboard.
constexpr KeypadEntry keypad_table[] = {
    {KEY_HOME, KEY_CODE_HOME},
    {KEY_A1, KEY_CODE_HOME},
    {KEY_SHOME, KEY_CODE_HOME},
    {KEY_UP, KEY_CODE_UP},
    {KEY_SR, KEY_CODE_UP},
    {KEY_PPAGE, KEY_CODE_PGUP},
    {KEY_A3, KEY_CODE_PGUP},
    {KEY_SPREVIOUS, KEY_CODE_PGUP},
    {KEY_LEFT, KEY_CODE_LEFT},
    {KEY_SLEFT, KEY_CODE_LEFT},
    {KEY_RIGHT, KEY_CODE_RIGHT},
    {KEY_SRIGHT, KEY_CODE_RIGHT},
    {KEY_END, KEY_CODE_END},
    {KEY_C1, KEY_CODE_END},
    {KEY_SEND, KEY_CODE_END},
    {KEY_DOWN, KEY_CODE_DOWN},
    {KEY_SF, KEY_CODE_DOWN},
    {KEY_NPAGE, KEY_CODE_PGDN},
    {KEY_C3, KEY_CODE_PGDN},
    {KEY_SNEXT, KEY_CODE_PGDN},
    {KEY_IC, KEY_CODE_INS},
    {KEY_SIC, KEY_CODE_INS},
    {KEY_DC, KEY_CODE_DEL},
    {KEY_SDC, KEY_CODE_DEL},
    {KEY_ENTER, KEY_CODE_ENTER},
    {KEY_BACKSPACE, KEY_CODE_BACKSPACE},
    {KEY_BTAB, make_key(0x0F, 0)}, // Shift-Tab
    // Find and Select sit where Home and End are on the VT220 keypad (ESC [ 1 ~ and
    // ESC [ 4 ~, which the Linux console, screen and tmux send for Home and End).
    {KEY_FIND, KEY_CODE_HOME},
    {KEY_SELECT, KEY_CODE_END},
};

// The same table by key, made when the program is built: a key's code in one look.
struct KeypadCodes {
    uint16_t of[KEY_MAX + 1];
};

constexpr KeypadCodes make_keypad_codes() {
    KeypadCodes codes{};
    for (const KeypadEntry& e : keypad_table)
        if (e.key >= 0 && e.key <= KEY_MAX && codes.of[e.key] == 0) codes.of[e.key] = e.code;
    return codes;
}

constexpr KeypadCodes keypad_codes = make_keypad_codes();

// Cursor keys with Ctrl and with Alt, as the BIOS codes them.
struct ModifiedEntry {
    uint16_t plain, ctrl, alt;
};
constexpr ModifiedEntry modified_table[] = {
    {KEY_CODE_HOME, 0x7700, 0x9700},  {KEY_CODE_UP, 0x8D00, 0x9800},
    {KEY_CODE_PGUP, 0x8400, 0x9900},  {KEY_CODE_LEFT, 0x7300, 0x9B00},
    {KEY_CODE_RIGHT, 0x7400, 0x9D00}, {KEY_CODE_END, 0x7500, 0x9F00},
    {KEY_CODE_DOWN, 0x9100, 0xA000},  {KEY_CODE_PGDN, 0x7600, 0xA100},
    {KEY_CODE_INS, 0x9200, 0xA200},   {KEY_CODE_DEL, 0x9300, 0xA300},
};

uint16_t with_modifier(uint16_t plain, bool ctrl, bool alt) {
    if (!ctrl && !alt) return plain;
    for (const auto& e : modified_table)
        if (e.plain == plain) return ctrl ? e.ctrl : e.alt;
    return plain;
}

// Function keys: F1-F10, F11-F12, and the shifted, Ctrl and Alt rows that terminfo lists
// as F13 and up (xterm: +12 Shift, +24 Ctrl, +48 Alt).
uint16_t function_key_code(int n, bool alt) {
    auto plain = [](int k) -> uint16_t {
        if (k >= 1 && k <= 10) return make_key(uint8_t(SCAN_F1 + k - 1), 0);
        if (k == 11) return 0x8500;
        if (k == 12) return 0x8600;
        return 0;
    };
    auto row = [](int k, uint8_t first, uint16_t f11) -> uint16_t {
        if (k >= 1 && k <= 10) return make_key(uint8_t(first + k - 1), 0);
        if (k == 11) return f11;
        if (k == 12) return uint16_t(f11 + 0x0200);
        return 0;
    };
    if (alt) return row(n <= 12 ? n : 0, 0x68, 0x8B00);
    if (n <= 12) return plain(n);
    if (n <= 24) return row(n - 12, 0x54, 0x8700); // Shift
    if (n <= 36) return row(n - 24, 0x5E, 0x8900); // Ctrl
    if (n <= 48) return row(n - 36, 0x5E, 0x8900); // Ctrl-Shift as Ctrl
    if (n <= 60) return row(n - 48, 0x68, 0x8B00); // Alt
    return 0;
}

// Keys beyond KEY_MAX come with names such as "kUP5": the base key and xterm's modifier
// number (2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl, 6 Shift-Ctrl, 7 Alt-Ctrl).
uint16_t named_key_code(const std::string& name, bool alt) {
    struct Base {
        const char* prefix;
        uint16_t code;
    };
    static constexpr Base bases[] = {
        {"kUP", KEY_CODE_UP},     {"kDN", KEY_CODE_DOWN},  {"kLFT", KEY_CODE_LEFT},
        {"kRIT", KEY_CODE_RIGHT}, {"kHOM", KEY_CODE_HOME}, {"kEND", KEY_CODE_END},
        {"kPRV", KEY_CODE_PGUP},  {"kNXT", KEY_CODE_PGDN}, {"kIC", KEY_CODE_INS},
        {"kDC", KEY_CODE_DEL},
    };
    for (const auto& b : bases) {
        std::string prefix = b.prefix;
        if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char m = name.back();
        if (m < '2' || m > '7') return 0;
        int mod = m - '1'; // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
        return with_modifier(b.code, mod & 4, alt || (mod & 2));
    }
    return 0;
}

// The keypad's keys as the BIOS gives them with NumLock on: the character in the low
// byte and the keypad key's own scan code in the high byte, so that keypad 1 is 4F31h
// where the 1 above the letters is 0231h. Enter is the main Enter; a keypad = or comma,
// which the PC keypad lacks, is the character as the main keys type it. ' ' is none.
uint16_t keypad_key(char ch) {
    struct Entry {
        char ch;
        uint8_t scan;
    };
    static constexpr Entry entries[] = {
        {'7', 0x47}, {'8', 0x48}, {'9', 0x49}, {'-', 0x4A}, {'4', 0x4B},
        {'5', 0x4C}, {'6', 0x4D}, {'+', 0x4E}, {'1', 0x4F}, {'2', 0x50},
        {'3', 0x51}, {'0', 0x52}, {'.', 0x53}, {'*', 0x37}, {'/', 0x35},
    };
    if (ch == ' ') return 0;
    for (const Entry& e : entries)
        if (e.ch == ch) return make_key(e.scan, uint8_t(ch));
    return ascii_key_code(uint8_t(ch));
}

// Alt with a key, as Esc and the key in one read. Alt-1 and Alt-2 are F1 and F2, for
// terminals that keep the function keys for themselves (F1 opens their own manual).
uint16_t alt_digit_or_key_code(uint8_t ch) {
    if (ch == '1') return KEY_CODE_F1;
    if (ch == '2') return make_key(SCAN_F2, 0);
    return alt_key_code(ch);
}

bool is_char(const TermInput& item, uint32_t low, uint32_t high) {
    return item.kind == TermInput::character && item.value >= low && item.value <= high;
}

// For Esc at items[start] followed by '[' or 'O' and more: the index of the sequence's
// last item (CSI: parameters and intermediates, then a final byte; SS3: one byte), or 0
// when it is no complete sequence.
size_t unknown_sequence_end(const std::vector<TermInput>& items, size_t start) {
    const TermInput& introducer = items[start + 1];
    if (is_char(introducer, 'O', 'O')) return is_char(items[start + 2], 0x40, 0x7E) ? start + 2 : 0;
    if (!is_char(introducer, '[', '[')) return 0;
    size_t i = start + 2;
    while (i < items.size() && is_char(items[i], 0x20, 0x3F)) ++i;
    if (i < items.size() && is_char(items[i], 0x40, 0x7E)) return i;
    return 0;
}

// Function key n (1-12) held with the modifiers of an xterm sequence (bit 0 Shift, bit 1
// Alt, bit 2 Ctrl).
uint16_t modified_function_key(int n, int mod) {
    if (mod & 2) return function_key_code(n, true);
    if (mod & 4) return function_key_code(n + 24, false);
    if (mod & 1) return function_key_code(n + 12, false);
    return function_key_code(n, false);
}

uint16_t modified_cursor_key(uint16_t plain, int mod) {
    return with_modifier(plain, mod & 4, mod & 2);
}

// The keys of the common escape sequences, for those that reach the decoder whole rather
// than through ncurses: sequences split by a slow link (ncurses gave up after its Esc
// delay) and spellings that the terminal's description doesn't name. items[start] is the
// Esc, items[end] the sequence's last item.
uint16_t sequence_key_code(const std::vector<TermInput>& items, size_t start, size_t end) {
    const uint32_t final = items[end].value;
    if (items[start + 1].value == 'O') {
        if (end != start + 2) return 0;
        switch (final) {
        case 'A':
            return KEY_CODE_UP;
        case 'B':
            return KEY_CODE_DOWN;
        case 'C':
            return KEY_CODE_RIGHT;
        case 'D':
            return KEY_CODE_LEFT;
        case 'H':
            return KEY_CODE_HOME;
        case 'F':
            return KEY_CODE_END;
        case 'M':
            return KEY_CODE_ENTER;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // PF1 to PF4: the function keys F1 to F4, or on the PuTTY family the keypad's
            // top row (NumLock, which types nothing, / * -).
            if (keypad_layout.pf_keys_on_keypad) return keypad_key(" /*-"[final - 'P']);
            return function_key_code(int(final - 'P') + 1, false);
        case 'X':
            return keypad_key('=');
        case 'l':
            return keypad_key(keypad_layout.comma_is_plus ? '+' : ',');
        default:
            break;
        }
        // The keypad in its application mode: ESC O j ... y.
        static const char keypad[] = "*+,-./0123456789"; // j k l m n o p ... y
        if (final >= 'j' && final <= 'y') return keypad_key(keypad[final - 'j']);
        return 0;
    }
    // CSI: numbers separated by ';' between the introducer and the final byte.
    int params[2] = {0, 0};
    int count = 0;
    bool any = false;
    for (size_t k = start + 2; k < end; ++k) {
        const uint32_t c = items[k].value;
        if (c >= '0' && c <= '9') {
            if (count < 2 && params[count] < 1000)
                params[count] = params[count] * 10 + int(c - '0');
            any = true;
        } else if (c == ';') {
            ++count;
        } else {
            return 0;
        }
    }
    const int mod = count >= 1 && params[1] >= 2 ? params[1] - 1 : 0;
    switch (final) {
    case 'A':
        return modified_cursor_key(KEY_CODE_UP, mod);
    case 'B':
        return modified_cursor_key(KEY_CODE_DOWN, mod);
    case 'C':
        return modified_cursor_key(KEY_CODE_RIGHT, mod);
    case 'D':
        return modified_cursor_key(KEY_CODE_LEFT, mod);
    case 'H':
        return modified_cursor_key(KEY_CODE_HOME, mod);
    case 'F':
        return modified_cursor_key(KEY_CODE_END, mod);
    case 'Z':
        return make_key(0x0F, 0); // Shift-Tab
    case 'R':
        // CSI row ; col R is the terminal's report of the cursor's place, no key; so
        // F3 with Shift, Ctrl or Alt as xterm sends it can't be told from it.
        if (count == 1 && any) return 0;
        return modified_function_key(3, mod);
    case 'P':
    case 'Q':
    case 'S':
        return modified_function_key(int(final - 'P') + 1, mod);
    case '~':
        break;
    default:
        return 0;
    }
    if (!any) return 0;
    switch (params[0]) {
    case 1:
    case 7:
        return modified_cursor_key(KEY_CODE_HOME, mod);
    case 2:
        return modified_cursor_key(KEY_CODE_INS, mod);
    case 3:
        return modified_cursor_key(KEY_CODE_DEL, mod);
    case 4:
    case 8:
        return modified_cursor_key(KEY_CODE_END, mod);
    case 5:
        return modified_cursor_key(KEY_CODE_PGUP, mod);
    case 6:
        return modified_cursor_key(KEY_CODE_PGDN, mod);
    default:
        break;
    }
    // F1-F12 as VT220 numbers them: 11-15, 17-21, 23, 24.
    static const int numbers[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 0; n < 12; ++n)
        if (params[0] == numbers[n]) return modified_function_key(n + 1, mod);
    return 0;
}

// A mouse report: the pointer's cell, and a press of the left or right button. Wheel
// turns, motion and releases only move the pointer; reports outside the 80 x 25 screen
// hit nothing of the program's.
void add_mouse_report(int code, bool press, int col, int row, std::vector<InputEvent>& out) {
    if (col < 0 || col >= SCREEN_COLS || row < 0 || row >= SCREEN_ROWS) return;
    out.push_back({InputEvent::position, 0, col, row});
    const int button = code & 3;
    if (!press || (code & (32 | 64)) || button == 1 || button == 3) return;
    out.push_back({InputEvent::press, 0, col, row, button == 0 ? 0 : 1});
}

// For Esc at items[start]: a mouse report, SGR (ESC [ < b ; x ; y M or m) or X10
// (ESC [ M and three bytes of 32 + b, 33 + x, 33 + y). Adds its events and answers the
// index of its last item, or 0 when it is none. A report cut off at the end of the items
// (its rest did not come within the wait for it) is taken whole with no event: its bytes
// are a button and a cell, never typing, and a press at a cell half known would hit the
// wrong place.
size_t mouse_report_end(const std::vector<TermInput>& items, size_t start,
                        std::vector<InputEvent>& out) {
    if (!is_char(items[start + 1], '[', '[')) return 0;
    const TermInput& kind = items[start + 2];
    if (is_char(kind, 'M', 'M')) {
        const size_t last = std::min(start + 5, items.size() - 1);
        for (size_t k = start + 3; k <= last; ++k)
            if (!is_char(items[k], 32, 255)) return 0;
        if (last < start + 5) return last;
        const int code = int(items[start + 3].value) - 32;
        add_mouse_report(code, (code & 3) != 3, int(items[start + 4].value) - 33,
                         int(items[start + 5].value) - 33, out);
        return start + 5;
    }
    if (!is_char(kind, '<', '<')) return 0;
    int numbers[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    for (size_t k = start + 3; k < items.size(); ++k) {
        const TermInput& c = items[k];
        if (is_char(c, '0', '9')) {
            if (count < 3 && numbers[count] < 100000)
                numbers[count] = numbers[count] * 10 + int(c.value - '0');
            digits = true;
        } else if (is_char(c, ';', ';')) {
            if (!digits || ++count > 2) return 0;
            digits = false;
        } else if (is_char(c, 'M', 'M') || is_char(c, 'm', 'm')) {
            if (!digits || count != 2) return 0;
            add_mouse_report(numbers[0], c.value == 'M', numbers[1] - 1, numbers[2] - 1, out);
            return k;
        } else {
            return 0;
        }
    }
    return items.size() - 1;
}

} // namespace

namespace {

// The test of ends_in_partial_escape over size items, each seen through char_at: the
// character an item is, or -1 for an item that is no character.
template <typename CharAt> bool partial_escape_at_end(size_t size, CharAt char_at) {
    auto is = [&char_at](size_t k, int low, int high) {
        const long c = char_at(k);
        return c >= low && c <= high;
    };
    // The last Esc, if it is near the end.
    size_t start = size;
    for (size_t k = size; k-- > 0 && size - k <= 16;) {
        if (is(k, 27, 27)) {
            start = k;
            break;
        }
    }
    if (start == size) return false;
    const size_t n = size - start; // the Esc and what follows it
    if (n == 1) return true;
    if (is(start + 1, 'O', 'O')) return n == 2;
    if (!is(start + 1, '[', '[')) return false;
    if (n == 2) return true;
    if (is(start + 2, 'M', 'M')) return n < 6; // an X10 report takes three more bytes
    if (is(start + 2, '[', '[')) return n == 3;
    // Parameters so far and no final byte yet.
    for (size_t k = start + 2; k < size; ++k)
        if (!is(k, 0x20, 0x3F)) return false;
    return true;
}

} // namespace

bool ends_in_partial_escape(const std::vector<TermInput>& items) {
    return partial_escape_at_end(items.size(), [&items](size_t k) -> long {
        return items[k].kind == TermInput::character ? long(items[k].value) : -1;
    });
}

bool ends_in_partial_escape(const unsigned char* bytes, size_t length) {
    return partial_escape_at_end(length, [bytes](size_t k) -> long { return bytes[k]; });
}

uint16_t character_key_code(uint32_t ch) {
    if (ch == 0) return make_key(0x03, 0); // Ctrl-@ / Ctrl-Space
    // A line feed is what some terminals' keypad Enter sends (alacritty's): Enter.
    if (ch == 10) return KEY_CODE_ENTER;
    if (ch < 128) return ascii_key_code(uint8_t(ch));
    // Beyond ASCII: the code page 437 character that looks the same, else 255; either
    // way a character above 126, which no field takes.
    int code = unicode_to_cp437(char32_t(ch));
    return make_key(0, uint8_t(code >= 128 ? code : 255));
}

uint16_t keypad_key_code(int key, const std::string& name, bool alt) {
    if (key > KEY_MAX) return named_key_code(name, alt);
    if (key >= KEY_F(1) && key <= KEY_F(63)) return function_key_code(key - KEY_F0, alt);
    const uint16_t code = key >= 0 ? keypad_codes.of[key] : 0;
    if (code == 0) return 0;
    return alt ? with_modifier(code, false, true) : code;
}

std::vector<InputEvent> decode_terminal_input(const std::vector<TermInput>& items) {
    std::vector<InputEvent> out;
    decode_terminal_input(items, out);
    return out;
}

void decode_terminal_input(const std::vector<TermInput>& items, std::vector<InputEvent>& out) {
    auto push_key = [&out](uint16_t code) {
        if (code) out.push_back({InputEvent::key, code});
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const TermInput& item = items[i];
        if (item.kind == TermInput::keypad) {
            push_key(keypad_key_code(int(item.value), item.name));
            continue;
        }
        if (item.value == CHAR_ESC && i + 2 < items.size()) {
            if (size_t end = mouse_report_end(items, i, out)) {
                i = end;
                continue;
            }
            // The Linux console's F1-F5: ESC [ [ A ... E.
            if (is_char(items[i + 1], '[', '[') && is_char(items[i + 2], '[', '[') &&
                i + 3 < items.size() && is_char(items[i + 3], 'A', 'E')) {
                push_key(function_key_code(int(items[i + 3].value - 'A') + 1, false));
                i += 3;
                continue;
            }
            // A sequence that came past ncurses: its key, or nothing at all rather than its
            // bytes as keys.
            if (size_t end = unknown_sequence_end(items, i)) {
                push_key(sequence_key_code(items, i, end));
                i = end;
                continue;
            }
        }
        if (item.value == CHAR_ESC && i + 1 < items.size()) {
            const TermInput& next = items[i + 1];
            uint16_t alt = 0;
            if (next.kind == TermInput::character && next.value < 128)
                alt = alt_digit_or_key_code(uint8_t(next.value));
            else if (next.kind == TermInput::keypad)
                alt = keypad_key_code(int(next.value), next.name, true);
            if (alt) {
                push_key(alt);
                ++i;
                continue;
            }
        }
        push_key(character_key_code(item.value));
    }
}
