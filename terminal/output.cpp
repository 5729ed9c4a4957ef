// The output writer: sends only the cells that changed, with the cheapest sequences the
// terminal's description allows.
#include "terminal/cell_changes.h"
#include "terminal/cp437.h"
#include "terminal/narrow_glyphs.h"
#include "terminal/ncurses_parts.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_replies.h"
#include "terminal/utf8_cells.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <memory>
#include <string>
#include <string_view>
#include <term.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

// The cells are sent by our own writer rather than through ncurses' refresh: ncurses
// sets foreground and background in two sequences, and after every update it resets the
// attributes and sets its default colors again, which more than doubles the bytes of a
// small change such as one typed character. The writer diffs the cell buffer against what
// the terminal shows, keeps track of the terminal's cursor and attributes, and picks the
// shortest cursor move and attribute change from the terminal's own description.
// The set-up and teardown strings come from the same description, and go out with the
// first screen and the last bytes.

const char* string_cap(const char* name) {
    const char* value = tigetstr(name);
    return value && value != (const char*)-1 && *value ? value : nullptr;
}

namespace {

ColorMode color_mode;
uint8_t shown[SCREEN_BYTES]; // what the terminal shows, as cells
bool shown_valid;

enum class CursorState : uint8_t { unknown, hidden, normal, underline, block };
CursorState cursor_state = CursorState::unknown;
// Whether the terminal takes DECSCUSR (CSI n SP q) for the cursor's shape: terminals of
// the xterm family do, though their terminfo rarely says so (capability Ss).
bool shape_sequences;
// Whether a field's shape is on the terminal in place of the terminal's own.
bool shape_changed;

// The terminal's state as the writer last left it; -1 where it is not known. The row is
// counted in screen rows, which show on the terminal rows_left_off() higher.
int term_col = -1, term_row = -1;
int rows_off; // rows_left_off() when the terminal was last written
struct Pen {
    uint32_t word = 0x0000ffff; // as pen_word packs a look: default colors, no attributes
    bool known = false;
};
Pen pen;

// The terminal's capabilities, read once.
struct Caps {
    const char* cup = nullptr;
    const char* hpa = nullptr;
    const char* cuf = nullptr;
    const char* cuf1 = nullptr;
    const char* cr = nullptr;
    const char* clear = nullptr;
    const char* sgr0 = nullptr;
    const char* bold = nullptr;
    const char* rev = nullptr;
    const char* smul = nullptr;
    const char* setaf = nullptr;
    const char* setab = nullptr;
    const char* civis = nullptr;
    const char* cnorm = nullptr;
    const char* cvvis = nullptr;
    bool ansi_sgr = false;      // SGR parameters may be joined into one sequence
    bool last_cell_safe = true; // writing the bottom-right cell does not scroll
    bool utf8 = true;
    const char* smacs = nullptr; // the alternate character set on and off
    const char* rmacs = nullptr;
} caps;

// Without UTF-8: what each character byte is sent as, worked out once. Plain memory, so
// that the program's start neither builds nor touches the table it may never use.
struct NarrowBytes {
    bool alternate;
    uint8_t length;
    char bytes[8]; // a character of any locale's character set
};
NarrowBytes narrow[256];
// Whether the terminal draws from its alternate character set: after sgr0 or another
// program's output it is not known.
enum class Alternate : uint8_t { unknown, off, on };
Alternate alternate = Alternate::unknown;

bool capability(const char* name) {
    return string_cap(name) != nullptr;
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

// The parameters of a color sequence of the form CSI params m, or empty when the
// terminal's sequence has another form.
std::string sgr_params(const char* sequence) {
    if (!sequence) return {};
    size_t length = std::strlen(sequence);
    if (length < 4 || std::strncmp(sequence, "\033[", 2) != 0 || sequence[length - 1] != 'm')
        return {};
    std::string params(sequence + 2, length - 3);
    if (params.find_first_not_of("0123456789;") != std::string::npos) return {};
    return params;
}

// A character in the locale's own character set, or empty where it has none.
std::string locale_bytes(char32_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(bytes, wchar_t(ch), &state);
    if (n == size_t(-1) || n == 0) return {};
    return std::string(bytes, n);
}

void expand_caps();
void find_plain_moves();
void find_plain_colors();
bool plain_color_forms();
void read_padding();
void forget_pen_changes();

void read_caps() {
    read_padding();
    caps.cup = string_cap("cup");
    caps.hpa = string_cap("hpa");
    caps.cuf = string_cap("cuf");
    caps.cuf1 = string_cap("cuf1");
    find_plain_moves();
    caps.cr = string_cap("cr");
    caps.clear = string_cap("clear");
    caps.sgr0 = string_cap("sgr0");
    caps.bold = string_cap("bold");
    caps.rev = string_cap("rev");
    caps.smul = string_cap("smul");
    caps.setaf = string_cap("setaf");
    caps.setab = string_cap("setab");
    find_plain_colors();
    caps.civis = string_cap("civis");
    caps.cnorm = string_cap("cnorm");
    caps.cvvis = string_cap("cvvis");
    // Terminals whose color sequences are plain SGR take the attribute parameters too
    // (1, 4, 7 and their offs 22, 24, 27), all joined in one sequence.
    // The plain forms are SGR: known without running the capabilities through tiparm.
    caps.ansi_sgr = caps.setaf && caps.setab &&
                    (plain_color_forms() || (!sgr_params(tiparm(caps.setaf, 1)).empty() &&
                                             !sgr_params(tiparm(caps.setab, 1)).empty()));
    caps.last_cell_safe = !tigetflag("am") || tigetflag("xenl") == 1;
    const char* codeset = nl_langinfo(CODESET);
    const Charset charset = choose_charset(std::getenv("TAMSETUP_CHARSET"), codeset);
    caps.utf8 = charset == Charset::utf8;
    caps.smacs = string_cap("smacs");
    caps.rmacs = string_cap("rmacs");
    if (!caps.utf8) {
        // acsc pairs each letter of the VT100 set with the byte that draws it here.
        char acs_map[128] = {};
        const char* acsc = string_cap("acsc");
        const bool has_set = acsc && caps.smacs && caps.rmacs;
        for (size_t i = 0; has_set && acsc[i] && acsc[i + 1]; i += 2)
            if (uint8_t(acsc[i]) < 128) acs_map[uint8_t(acsc[i])] = acsc[i + 1];
        for (int ch = 0; ch < 256; ++ch) {
            const NarrowGlyph g = narrow_glyph(uint8_t(ch), has_set ? acs_map : nullptr,
                                               charset == Charset::locale ? locale_bytes : nullptr);
            NarrowBytes& n = narrow[ch];
            n.alternate = g.alternate;
            n.length = uint8_t(std::min(g.bytes.size(), sizeof n.bytes));
            std::memcpy(n.bytes, g.bytes.data(), n.length);
        }
    }
    expand_caps();
}

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// Padding, as a terminal without flow control at this line speed needs it: the marks
// $<n> of a capability become pad characters there, and only there (or where the mark
// says the padding is needed anyway, $<n/>). Worked out once from the description and
// the terminal's output speed.
struct Padding {
    bool normal = false; // the marks are honoured
    long baud = 0;
    char pad = 0; // the pad character; none where the description says so
    bool none = false;
} padding;

long baud_of(speed_t speed) {
    static const struct {
        speed_t speed;
        long baud;
    } speeds[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
                  {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
                  {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
                  {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                  {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& s : speeds)
        if (s.speed == speed) return s.baud;
    return 0;
}

void read_padding() {
    struct termios modes;
    padding = Padding{};
    padding.baud = tcgetattr(STDOUT_FILENO, &modes) == 0 ? baud_of(cfgetospeed(&modes)) : 0;
    const int pb = tigetnum("pb");
    padding.normal = tigetflag("xon") != 1 && pb != 0 && padding.baud >= pb;
    const char* pad = string_cap("pad");
    padding.pad = pad ? pad[0] : 0;
    padding.none = tigetflag("npc") == 1;
}

// A capability as the terminal takes it: its padding marks turned into pad characters
// where they are needed (see Padding) and taken out elsewhere.
std::string expand(const char* cap) {
    std::string out;
    if (!cap) return out;
    for (const char* p = cap; *p; ++p) {
        if (p[0] != '$' || p[1] != '<') {
            out += *p;
            continue;
        }
        // $< tenths of milliseconds as n[.m], then * and / in either order, and >.
        const char* q = p + 2;
        long tenths = 0;
        bool digits = false;
        for (; *q >= '0' && *q <= '9'; ++q, digits = true) tenths = tenths * 10 + (*q - '0');
        tenths *= 10;
        if (*q == '.') {
            ++q;
            if (*q >= '0' && *q <= '9') tenths += *q++ - '0', digits = true;
            while (*q >= '0' && *q <= '9') ++q;
        }
        bool mandatory = false;
        while (*q == '*' || *q == '/') mandatory |= *q++ == '/';
        if (*q != '>' || !digits) {
            out += *p; // no padding mark: the bytes as they are
            continue;
        }
        if ((padding.normal || mandatory) && !padding.none && padding.baud > 0)
            out.append(size_t(tenths * padding.baud / (9 * 10000)), padding.pad);
        p = q;
    }
    return out;
}

void put_cap(std::string& out, const char* cap) {
    out += expand(cap);
}

// The room first made: a first screen with the terminal's set-up ahead of it, as the
// usual descriptions draw it, fits with room to spare.
constexpr size_t FIRST_ROOM = 16384;

// The bytes of one update, gathered in one buffer kept from update to update: written
// straight through a pointer into room made once for each piece, so that an update
// neither allocates (once the buffer has grown to the largest) nor grows a string by the
// byte. The room is left unfilled, so that only the pages the bytes go into are touched.
struct Bytes {
    std::unique_ptr<char[]> store;
    size_t capacity = 0; // the room there is
    size_t size = 0;
    // Room for n more bytes at the end; good until the next call.
    char* room(size_t n) {
        if (size + n > capacity) grow(size + n);
        return store.get() + size;
    }
    [[gnu::noinline]] void grow(size_t need) {
        const size_t larger = std::max(need, capacity == 0 ? FIRST_ROOM : capacity * 2);
        std::unique_ptr<char[]> more(new char[larger]);
        if (size > 0) std::memcpy(more.get(), store.get(), size);
        store = std::move(more);
        capacity = larger;
    }
    void put(const char* p, size_t n) {
        std::memcpy(room(n), p, n);
        size += n;
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void put(char ch) {
        *room(1) = ch;
        ++size;
    }
    char* data() { return store.get(); }
    std::string_view text() const { return std::string_view(store.get(), size); }
};

// The sequences of the key path, expanded once for the terminal: those without
// parameters at start, each move and color the first time it is needed, so that an
// update neither formats nor allocates.
// One pool of bytes holds them all, each a slice of it by offset (the pool may move as
// it grows): small tables that only the entries in use touch.
std::string expansion_pool;

struct Slice {
    uint32_t start;
    uint8_t length;
};

Slice pooled(const std::string& text) {
    Slice slice{uint32_t(expansion_pool.size()), uint8_t(text.size() < 254 ? text.size() : 254)};
    expansion_pool.append(text, 0, slice.length);
    return slice;
}

std::string_view text_of(Slice slice) {
    return std::string_view(expansion_pool).substr(slice.start, slice.length);
}

// A table of sequences, each expanded by make the first time it is needed: an entry is
// where its bytes start in the pool, shifted up by 8, and its length plus one in the low 8
// bits (0: not expanded yet); the pool stays far under 2^24 bytes (every entry of every
// table at its longest). Plain zeroed memory, which the program's start neither builds nor
// touches.
template <int N> struct Expansions {
    uint32_t entry[N];
    bool used; // an entry has been expanded since the last reset
    Slice get(int i, std::string (*make)(int)) {
        if (entry[i] == 0) fill(i, make);
        return {entry[i] >> 8, uint8_t((entry[i] & 0xff) - 1)};
    }
    [[gnu::noinline]] void fill(int i, std::string (*make)(int)) {
        const Slice slice = pooled(make(i));
        entry[i] = slice.start << 8 | uint32_t(slice.length + 1);
        used = true;
    }
    void reset() {
        if (used) std::memset(entry, 0, sizeof entry);
        used = false;
    }
};

struct Expanded {
    Slice sgr0, clear, cr, cuf1, bold, smul, rev, smacs, rmacs;
    Expansions<SCREEN_CELLS> cup; // by the terminal's row and column
    Expansions<SCREEN_COLS> hpa, cuf;
    Expansions<256> fg_params, bg_params; // SGR parameters of a color
    Expansions<256> setaf, setab;
} expanded;

// Whether a cell left between two changed ones is written again in the run rather than
// moved over: one byte against a move that takes more (every move but a one-byte cuf1).
bool rewrite_lone_gaps = true;

void expand_caps() {
    expansion_pool.clear();
    const struct {
        Slice* slot;
        const char* cap;
    } fixed[] = {
        {&expanded.sgr0, caps.sgr0}, {&expanded.clear, caps.clear}, {&expanded.cr, caps.cr},
        {&expanded.cuf1, caps.cuf1}, {&expanded.bold, caps.bold},   {&expanded.smul, caps.smul},
        {&expanded.rev, caps.rev},   {&expanded.smacs, caps.smacs}, {&expanded.rmacs, caps.rmacs}};
    for (const auto& f : fixed) *f.slot = pooled(expand(f.cap));
    rewrite_lone_gaps = !caps.cuf1 || expanded.cuf1.length > 1;
    expanded.cup.reset();
    expanded.hpa.reset();
    expanded.cuf.reset();
    expanded.fg_params.reset();
    expanded.bg_params.reset();
    expanded.setaf.reset();
    expanded.setab.reset();
    forget_pen_changes();
}

// The moves in the form nearly every description gives them (ESC [ row ; col H, ESC [
// col G, ESC [ n C), written here as tiparm would write them: tiparm interprets the
// capability afresh each time, some 700 instructions, and the first screen asks for a
// hundred moves. Only a capability that is exactly that form is written so.
struct PlainMoves {
    bool cup = false, hpa = false, cuf = false;
} plain_moves;

void find_plain_moves() {
    const auto is = [](const char* cap, const char* form) {
        return cap && std::strcmp(cap, form) == 0;
    };
    plain_moves.cup = is(caps.cup, "\033[%i%p1%d;%p2%dH");
    plain_moves.hpa = is(caps.hpa, "\033[%i%p1%dG");
    plain_moves.cuf = is(caps.cuf, "\033[%p1%dC");
}

void append_number(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) out += digits[--length];
}

std::string csi_move(int first, int second, char final_byte) {
    std::string out = "\033[";
    append_number(out, first);
    if (second >= 0) {
        out += ';';
        append_number(out, second);
    }
    out += final_byte;
    return out;
}

std::string cup_of(int cell) {
    if (plain_moves.cup) return csi_move(cell / SCREEN_COLS + 1, cell % SCREEN_COLS + 1, 'H');
    return expand(tiparm(caps.cup, cell / SCREEN_COLS, cell % SCREEN_COLS));
}
std::string hpa_of(int col) {
    if (plain_moves.hpa) return csi_move(col + 1, -1, 'G');
    return expand(tiparm(caps.hpa, col));
}
std::string cuf_of(int gap) {
    if (plain_moves.cuf) return csi_move(gap, -1, 'C');
    return expand(tiparm(caps.cuf, gap));
}
// The colors in the two forms the usual descriptions give them (8 colors, or 256 with
// the bright ones as 90-97 and 100-107), written here as tiparm would write them, for
// the same reason as the plain moves; empty where the capability has another form.
enum class ColorForm : uint8_t { other, eight, bright_and_256 };
ColorForm setaf_form = ColorForm::other, setab_form = ColorForm::other;

ColorForm color_form(const char* cap, bool background) {
    if (!cap) return ColorForm::other;
    if (std::strcmp(cap, background ? "\033[4%p1%dm" : "\033[3%p1%dm") == 0)
        return ColorForm::eight;
    const char* wide = background
                           ? "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"
                           : "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    return std::strcmp(cap, wide) == 0 ? ColorForm::bright_and_256 : ColorForm::other;
}

void find_plain_colors() {
    setaf_form = color_form(caps.setaf, false);
    setab_form = color_form(caps.setab, true);
}

bool plain_color_forms() {
    return setaf_form != ColorForm::other && setab_form != ColorForm::other;
}

std::string plain_color(int color, bool background) {
    const ColorForm form = background ? setab_form : setaf_form;
    if (form == ColorForm::other) return {};
    std::string out = "\033[";
    if (form == ColorForm::eight || color < 8) {
        out += background ? '4' : '3';
        append_number(out, color);
    } else if (color < 16) {
        out += background ? "10" : "9";
        append_number(out, color - 8);
    } else {
        out += background ? "48;5;" : "38;5;";
        append_number(out, color);
    }
    out += 'm';
    return out;
}

std::string setaf_of(int color) {
    if (std::string plain = plain_color(color, false); !plain.empty()) return plain;
    return expand(tiparm(caps.setaf, color));
}
std::string setab_of(int color) {
    if (std::string plain = plain_color(color, true); !plain.empty()) return plain;
    return expand(tiparm(caps.setab, color));
}

// row counts the terminal's rows.
Slice cup_to(int col, int row) {
    return expanded.cup.get(row * SCREEN_COLS + col, cup_of);
}

constexpr uint8_t LOOK_BOLD = 1, LOOK_REVERSE = 2, LOOK_UNDERLINE = 4;

// What the pen must be to show an attribute: no colors on a monochrome terminal. Packed
// in one word, so that the pen is compared with a look in one step.
struct PenLook {
    int8_t fg, bg; // ANSI colors; -1 the terminal's default
    uint8_t flags; // LOOK_BOLD, LOOK_REVERSE, LOOK_UNDERLINE
    uint8_t blank; // nothing of the character shows: draw a space
    uint32_t word; // fg, bg and flags as pen_word packs them
    bool bold() const { return flags & LOOK_BOLD; }
    bool reverse() const { return flags & LOOK_REVERSE; }
    bool underline() const { return flags & LOOK_UNDERLINE; }
};

uint32_t pen_word(const PenLook& look) {
    return uint32_t(uint8_t(look.fg)) | uint32_t(uint8_t(look.bg)) << 8 |
           uint32_t(look.flags) << 16;
}

// The look of each attribute byte in the terminal's color mode, worked out once when the
// writer starts rather than for every cell it sends.
PenLook looks[256];

void build_looks() {
    const bool colors = color_mode != ColorMode::mono;
    for (int attr = 0; attr < 256; ++attr) {
        const DosLook dos = dos_look(color_mode, uint8_t(attr));
        PenLook& look = looks[attr];
        look.fg = int8_t(colors ? dos.fg : -1);
        look.bg = int8_t(colors ? dos.bg : -1);
        look.flags = uint8_t((dos.bold ? LOOK_BOLD : 0) | (dos.reverse ? LOOK_REVERSE : 0) |
                             (dos.underline ? LOOK_UNDERLINE : 0));
        look.blank = dos.blank;
        look.word = pen_word(look);
    }
}

bool pen_shows(const PenLook& look) {
    return pen.known && pen.word == look.word;
}

// Moves the terminal's cursor along its row to another cell of it (the cursor's column
// known) by the shortest of the ways the terminal offers, or by writing again the cells in
// between when they are few and in the pen's look. Out of line: the cells of a run need no
// move, and the writer's loop stays small.
[[gnu::noinline]] void move_along_row(Bytes& out, int col, int row, const uint8_t* cells) {
    Slice best = cup_to(col, row - rows_off);
    int rewrite = 0; // cells to write again instead, from term_col on
    if (col == 0 && caps.cr && expanded.cr.length < best.length) best = expanded.cr;
    if (caps.hpa) {
        const Slice hpa = expanded.hpa.get(col, hpa_of);
        if (hpa.length < best.length) best = hpa;
    }
    const int gap = col - term_col;
    if (gap > 0) {
        if (gap == 1 && caps.cuf1 && expanded.cuf1.length < best.length) best = expanded.cuf1;
        if (caps.cuf && size_t(3 + digits(gap)) < best.length) {
            const Slice cuf = expanded.cuf.get(gap, cuf_of);
            if (cuf.length < best.length) best = cuf;
        }
        // The cells in between, when they show what the terminal already shows in the
        // pen's colors and cost one byte each.
        if (size_t(gap) < best.length && pen.known && (caps.utf8 || alternate == Alternate::off)) {
            rewrite = gap;
            for (int c = term_col; c < col; ++c) {
                const int i = row * SCREEN_COLS + c;
                const PenLook& look = looks[cells[i * 2 + 1]];
                const char32_t ch = look.blank ? U' ' : cp437_to_unicode(cells[i * 2]);
                if (ch >= 0x80 || !pen_shows(look)) {
                    rewrite = 0;
                    break;
                }
            }
        }
    }
    if (rewrite > 0) {
        char* to = out.room(size_t(rewrite));
        for (int c = term_col; c < col; ++c) {
            const int i = row * SCREEN_COLS + c;
            const bool blank = looks[cells[i * 2 + 1]].blank;
            *to++ = blank ? ' ' : char(cp437_to_unicode(cells[i * 2]));
        }
        out.size += size_t(rewrite);
    } else {
        out.put(text_of(best));
    }
    term_col = col;
    term_row = row;
}

// Moves the terminal's cursor to a cell. From another row, or from nowhere known, the
// absolute move is the only choice, and it is made here inline; along the row the choice
// is move_along_row's.
inline void move_to(Bytes& out, int col, int row, const uint8_t* cells) {
    if (term_row != row || term_col < 0) {
        out.put(text_of(cup_to(col, row - rows_off)));
        term_col = col;
        term_row = row;
    } else if (term_col != col) {
        move_along_row(out, col, row, cells);
    }
}

// CSI, the parameters and the final bytes.
void append_csi(std::string& out, const std::string& params, const char* final_bytes) {
    out += "\033[";
    out += params;
    out += final_bytes;
}

// The SGR parameters of a color: the terminal's own, or for a description of 8 colors on
// a terminal of 16 the 16-color codes (30-37 and 90-97, 40-47 and 100-107).
std::string color_params(int color, bool background) {
    if (color_mode == ColorMode::bright_sgr)
        return std::to_string((background ? 40 : 30) + (color & 7) + (color & 8 ? 60 : 0));
    if (std::string plain = plain_color(color, background); !plain.empty())
        return sgr_params(plain.c_str());
    return sgr_params(tiparm(background ? caps.setab : caps.setaf, color));
}

std::string fg_params_of(int color) {
    return color_params(color, false);
}
std::string bg_params_of(int color) {
    return color_params(color, true);
}

std::string_view fg_params(int color) {
    return text_of(expanded.fg_params.get(color, fg_params_of));
}

std::string_view bg_params(int color) {
    return text_of(expanded.bg_params.get(color, bg_params_of));
}

// One SGR parameter after those from start on, joined by ';'. Out of line: set_pen adds
// up to six, and each append inlined would make its code several times larger, all of it
// in memory for a few calls per update.
[[gnu::noinline]] void add_param(Bytes& out, size_t start, const char* p, size_t n) {
    if (out.size > start) out.put(';');
    out.put(p, n);
}

// The joined sequences of the changes of pen made lately, each kept by the pens it goes
// from and to: a screen has few looks, and a bar's move changes between the same ones at
// every key. Plain zeroed memory (a length of 0 is an empty entry), emptied with the other
// expansions when the terminal's description is read.
struct PenChange {
    uint32_t from, to;
    uint8_t length;
    char bytes[59]; // CSI, six parameters at their longest ("38;5;255") and m
};
constexpr int PEN_CHANGES = 64;
PenChange pen_changes[PEN_CHANGES];
bool pen_changes_used;

PenChange& pen_change_slot(uint32_t from, uint32_t to) {
    return pen_changes[((from * 0x9E3779B1u) ^ (to * 0x85EBCA77u)) >> 26];
}

void forget_pen_changes() {
    if (pen_changes_used) std::memset(pen_changes, 0, sizeof pen_changes);
    pen_changes_used = false;
}

// The terminal's attributes set to a look in one sequence of joined parameters: the
// changes from the pen, or from a reset within it when the pen is not known.
void set_pen_joined(Bytes& out, const PenLook& look) {
    const int fg = look.fg, bg = look.bg;
    out.put("\033[", 2);
    const size_t start = out.size;
    auto add = [&out, start](const char* p, size_t n) { add_param(out, start, p, n); };
    auto add_string = [&add](std::string_view p) { add(p.data(), p.size()); };
    if (pen.known) {
        const uint32_t was = pen.word;
        const uint8_t flags = uint8_t(was >> 16);
        const int was_fg = int8_t(was & 0xff), was_bg = int8_t(was >> 8 & 0xff);
        if ((flags ^ look.flags) & LOOK_BOLD) look.bold() ? add("1", 1) : add("22", 2);
        if ((flags ^ look.flags) & LOOK_UNDERLINE) look.underline() ? add("4", 1) : add("24", 2);
        if ((flags ^ look.flags) & LOOK_REVERSE) look.reverse() ? add("7", 1) : add("27", 2);
        if (was_fg != fg) fg < 0 ? add("39", 2) : add_string(fg_params(fg));
        if (was_bg != bg) bg < 0 ? add("49", 2) : add_string(bg_params(bg));
    } else {
        add("0", 1);
        if (look.bold()) add("1", 1);
        if (look.underline()) add("4", 1);
        if (look.reverse()) add("7", 1);
        if (fg >= 0) add_string(fg_params(fg));
        if (bg >= 0) add_string(bg_params(bg));
    }
    out.put('m');
}

// Sets the terminal's attributes to the look of a cell with one sequence where the
// terminal takes joined parameters, else with a reset and the terminal's own sequences;
// a change of pen not made before (set_pen sends those). Out of line: its caller is hot
// and small.
[[gnu::noinline]] void make_pen_change(Bytes& out, const PenLook& look) {
    const uint32_t to = look.word;
    if (caps.ansi_sgr && pen.known) {
        // Built once, and kept for the next time.
        PenChange& change = pen_change_slot(pen.word, to);
        const size_t at = out.size;
        set_pen_joined(out, look);
        if (out.size - at <= sizeof change.bytes) {
            change.from = pen.word;
            change.to = to;
            change.length = uint8_t(out.size - at);
            std::memcpy(change.bytes, out.data() + at, change.length);
            pen_changes_used = true;
        }
    } else if (caps.ansi_sgr) {
        set_pen_joined(out, look);
    } else {
        const int fg = look.fg, bg = look.bg;
        out.put(text_of(expanded.sgr0));
        alternate = Alternate::unknown;
        if (look.bold()) out.put(text_of(expanded.bold));
        if (look.underline()) out.put(text_of(expanded.smul));
        if (look.reverse()) out.put(text_of(expanded.rev));
        if (fg >= 0 && caps.setaf) out.put(text_of(expanded.setaf.get(fg, setaf_of)));
        if (bg >= 0 && caps.setab) out.put(text_of(expanded.setab.get(bg, setab_of)));
    }
    pen.word = to;
    pen.known = true;
}

// Sets the terminal's attributes to the look of a cell, which the pen does not show. A
// change made before is sent as it was built then: the whole slot's bytes copied at once
// (a fixed-size copy, some loads and stores) and only its length kept.
inline void set_pen(Bytes& out, const PenLook& look) {
    if (caps.ansi_sgr && pen.known) {
        const PenChange& change = pen_change_slot(pen.word, look.word);
        if (change.length != 0 && change.from == pen.word && change.to == look.word) {
            std::memcpy(out.room(sizeof change.bytes), change.bytes, sizeof change.bytes);
            out.size += change.length;
            pen.word = look.word;
            return;
        }
    }
    make_pen_change(out, look);
}

// One cell's character as worked out for this terminal and locale without UTF-8,
// switching the alternate character set on and off as the characters need it.
void put_narrow_char(Bytes& out, uint8_t ch) {
    const NarrowBytes& g = narrow[ch];
    const Alternate wanted = g.alternate ? Alternate::on : Alternate::off;
    if (alternate != wanted) {
        out.put(text_of(g.alternate ? expanded.smacs : expanded.rmacs));
        alternate = wanted;
    }
    out.put(g.bytes, g.length);
}

void send_shape(std::string& out, int decscusr) {
    const char* ss = string_cap("Ss");
    if (ss) {
        put_cap(out, tiparm(ss, decscusr));
    } else {
        append_csi(out, std::to_string(decscusr), " q");
    }
}

// What gives the terminal its own shape back after a field's: the one it reported when
// asked at start, else the description's Se, else the terminal's default (DECSCUSR 0).
std::string own_shape() {
    std::string out;
    if (terminal_replies.cursor_style >= 0) {
        send_shape(out, terminal_replies.cursor_style);
    } else if (const char* se = string_cap("Se")) {
        put_cap(out, se);
    } else {
        append_csi(out, "0", " q");
    }
    return out;
}

// The style the crash handler's bytes give back; -2 before any.
int crash_shape_style = -2;

// While a field's shape is on, the crash handler gives the terminal's own back: as known
// now (the terminal's answer may come after the field's shape went out).
void follow_reported_shape() {
    if (!shape_changed || crash_shape_style == terminal_replies.cursor_style) return;
    crash_shape_style = terminal_replies.cursor_style;
    set_crash_shape_reset(own_shape());
}

// A field's cursor shape (DECSCUSR 4 a steady underline, 2 a steady block), where the
// terminal takes shapes.
void send_field_shape(std::string& out, int decscusr) {
    if (!shape_sequences) return;
    send_shape(out, decscusr);
    shape_changed = true;
    follow_reported_shape();
}

void restore_shape(std::string& out) {
    if (!shape_changed) return;
    shape_changed = false;
    out += own_shape();
    crash_shape_style = -2;
    set_crash_shape_reset({});
}

void set_cursor_state(std::string& out, CursorState state) {
    if (state == cursor_state) return;
    cursor_state = state;
    switch (state) {
    case CursorState::hidden:
        put_cap(out, caps.civis);
        break;
    case CursorState::normal:
        put_cap(out, caps.cnorm);
        restore_shape(out); // the terminal's own cursor
        break;
    case CursorState::underline:
        put_cap(out, caps.cnorm);
        send_field_shape(out, 4); // a steady underline
        break;
    case CursorState::block:
        // Where the shape has its own sequence, cvvis (on xterm a blinking cursor, in
        // one sequence with the visibility that some terminals take only the first
        // parameter of) is not needed.
        put_cap(out, shape_sequences || !caps.cvvis ? caps.cnorm : caps.cvvis);
        send_field_shape(out, 2); // a steady block
        break;
    case CursorState::unknown:
        break;
    }
}

// The terminal's set-up, not sent yet: it goes out at the head of the first bytes the
// writer sends, so that the first screen is one write.
std::string held_setup;

// Sends everything in one write. Nothing else the program sends waits in stdio meanwhile:
// the mouse's switch, the one writer through it, sends its bytes at once.
void send(std::string_view out) {
    if (!held_setup.empty()) {
        held_setup += out;
        std::string all;
        all.swap(held_setup);
        send(all);
        return;
    }
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return; // the terminal has gone; nothing more can be shown
        }
        p += n;
        left -= size_t(n);
    }
}

#ifdef TAMSETUP_WRITER_COUNTS
} // namespace
long output_rows_walked;
namespace {
#endif

// Sends the cells of one row that differ from what the terminal shows (all of them when
// it shows nothing known), each run of them in one look from one move and one change of
// pen at most.
void present_row(Bytes& out, const uint8_t* cells, int row) {
#ifdef TAMSETUP_WRITER_COUNTS
    ++output_rows_walked;
#endif
    // A row left off the terminal is only taken as shown.
    if (row < rows_off) return;
    const uint8_t* now = cells + row * SCREEN_COLS * 2;
    const uint8_t* was = shown + row * SCREEN_COLS * 2;
    RowChanges changes = row_changes(now, was, !shown_valid);
    // The last cell, whose writing would scroll this terminal, is left as it is.
    if (row == SCREEN_ROWS - 1 && !caps.last_cell_safe)
        changes.changed.high &= ~(uint64_t(1) << (SCREEN_COLS - 1 - 64));
    // A run: changed cells one after another, none in a new look. It stops at the first
    // cell from its second on that is unchanged or in a new look.
    const ColumnBits stops{~changes.changed.low | changes.new_look.low,
                           ~changes.changed.high | changes.new_look.high};
    const bool lone_gaps = caps.utf8 && rewrite_lone_gaps;
    for (int col = next_set(changes.changed, 0); col < SCREEN_COLS;) {
        int end = next_set(stops, col + 1);
        const uint8_t attr = now[col * 2 + 1];
        const PenLook& look = looks[attr];
        // One unchanged cell between changed ones in the run's attribute, a character that
        // UTF-8 sends as one byte: written again with the run, as the move over it would
        // choose, which then needs neither a move nor a change of pen.
        while (lone_gaps && end + 1 < SCREEN_COLS && now[end * 2 + 1] == attr &&
               now[end * 2 + 3] == attr && is_set(changes.changed, end + 1) &&
               (look.blank || cp437_to_unicode(now[end * 2]) < 0x80))
            end = next_set(stops, end + 2);
        move_to(out, col, row, cells);
        if (!pen_shows(look)) set_pen(out, look);
        const size_t cells_in_run = size_t(end - col);
        if (!caps.utf8) {
            for (int c = col; c < end; ++c) put_narrow_char(out, look.blank ? ' ' : now[c * 2]);
        } else if (look.blank) {
            std::memset(out.room(cells_in_run), ' ', cells_in_run);
            out.size += cells_in_run;
        } else {
            out.size += put_utf8_cells(out.room(cells_in_run * 4), now + col * 2, end - col);
        }
        term_col = end;
        col = next_set(changes.changed, end);
    }
    // After the last column the terminal's cursor waits to wrap: its cell is unknown.
    if (term_row == row && term_col == SCREEN_COLS) term_col = term_row = -1;
}

// Forgets what the terminal shows, for a full repaint on a cleared screen.
void forget_terminal() {
    shown_valid = false;
    alternate = Alternate::unknown;
    term_col = term_row = -1;
    pen.known = false;
}

} // namespace

ColorMode output_start(ColorMode mode) {
    cursor_state = CursorState::unknown;
    shape_sequences = capability("Ss") || xterm_family();
    // The terminal's own cursor style, asked for (DECRQSS for DECSCUSR) so that it can be
    // put back after a field's; the answer is taken from the input whenever it comes.
    if (shape_sequences) held_setup += "\033P$q q\033\\";
    read_caps();
    // The 16-color codes go only where the colors are plain SGR sequences.
    if (mode == ColorMode::bright_sgr && !caps.ansi_sgr) mode = ColorMode::ansi8;
    color_mode = mode;
    build_looks();
    // The terminal's own colors as they were, before any of ours.
    if (mode != ColorMode::mono) put_cap(held_setup, string_cap("op"));
    forget_terminal();
    return mode;
}

void output_hold_setup() {
    // The character sets ready (G1 the line-drawing set, where the description says so),
    // the alternate screen, a scrolling region of the whole screen (whatever a program
    // before left), no insert mode, automatic margins as the writer expects them, the
    // cursor and keypad keys' application modes, and the eighth bit of input kept.
    const char* const caps_in_order[] = {"enacs", "smcup"};
    for (const char* name : caps_in_order) put_cap(held_setup, string_cap(name));
    // The scrolling region in the form nearly every description gives it (ESC [ top ;
    // bottom r) written as tiparm would write it, like the moves.
    if (const char* csr = string_cap("csr")) {
        if (std::strcmp(csr, "\033[%i%p1%d;%p2%dr") == 0 && terminal_lines() >= 1)
            held_setup += csi_move(1, terminal_lines(), 'r');
        else
            put_cap(held_setup, tiparm(csr, 0, terminal_lines() - 1));
    }
    put_cap(held_setup, string_cap("rmir"));
    put_cap(held_setup, string_cap("smam"));
    held_setup += keypad_mode_bytes();
    put_cap(held_setup, string_cap("smm"));
    if (color_mode != ColorMode::mono) put_cap(held_setup, string_cap("op"));
}

void output_send_now(const std::string& bytes) {
    send(bytes);
}

void output_invalidate() {
    forget_terminal();
    cursor_state = CursorState::unknown;
}

void output_present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape) {
    static Bytes out; // kept, so that an update allocates nothing
    out.size = 0;
    // The terminal's set-up, held for the first bytes sent, heads them in the same buffer.
    if (!held_setup.empty()) {
        out.put(held_setup);
        std::string().swap(held_setup);
    }
    if (rows_left_off() != rows_off) {
        rows_off = rows_left_off();
        shown_valid = false;
    }
    if (!shown_valid) {
        // A full repaint starts from a cleared screen in the reset attributes.
        out.put(text_of(expanded.sgr0));
        out.put(text_of(expanded.clear));
        alternate = Alternate::unknown;
        pen = Pen{};
        pen.known = caps.sgr0 != nullptr;
        term_col = term_row = -1;
    }
    // Rows are compared whole with what the terminal shows; only a row that differs is
    // walked, so that a frame costs what it changes.
    for (uint32_t rows = shown_valid ? changed_rows(cells, shown)
                                     : ~uint32_t(0) >> (32 - SCREEN_ROWS);
         rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        present_row(out, cells, row);
        std::memcpy(shown + row * SCREEN_COLS * 2, cells + row * SCREEN_COLS * 2, SCREEN_COLS * 2);
    }
    shown_valid = true;

    // A cursor placed off the 80 x 25 screen is hidden, as it is on the PC screen, and so
    // is one on a row left off the terminal.
    const bool on_screen = cursor_col >= 0 && cursor_col < SCREEN_COLS && cursor_row >= rows_off &&
                           cursor_row < SCREEN_ROWS;
    if (on_screen) move_to(out, cursor_col, cursor_row, cells);
    const CursorState state = !on_screen                        ? CursorState::hidden
                              : shape == CursorShape::block     ? CursorState::block
                              : shape == CursorShape::underline ? CursorState::underline
                                                                : CursorState::normal;
    // The cursor's sequences only when its state changes, as it seldom does.
    if (state != cursor_state) {
        std::string cursor;
        set_cursor_state(cursor, state);
        out.put(cursor);
    }
    if (out.size != 0) send(out.text());
}

void output_show_lines(const std::vector<std::string>& text) {
    // On a cleared terminal, in light grey on black where there are colors: no cell of
    // the screen before stays beside the notice.
    std::string out;
    set_cursor_state(out, CursorState::hidden);
    if (!caps.utf8 && alternate != Alternate::off) put_cap(out, caps.rmacs);
    put_cap(out, caps.sgr0);
    if (color_mode != ColorMode::mono) {
        if (caps.setaf) out += setaf_of(7);
        if (caps.setab) out += setab_of(0);
    }
    put_cap(out, caps.clear);
    const int cols = terminal_cols();
    for (size_t i = 0; i < text.size() && int(i) < terminal_lines(); ++i) {
        if (i > 0) put_cap(out, tiparm(caps.cup, int(i), 0));
        out.append(text[i], 0, size_t(cols > 0 ? cols : 0));
    }
    send(out);
    output_invalidate();
}

void output_finish() {
    std::string out;
    if (!caps.utf8 && alternate != Alternate::off) put_cap(out, caps.rmacs);
    put_cap(out, caps.sgr0);
    restore_shape(out);
    put_cap(out, caps.cnorm);
    if (!capability("smcup")) {
        // No alternate screen (the Linux console): leave a clear screen, cursor home.
        put_cap(out, caps.clear);
    }
    // The terminal's own colors, the cursor on the bottom line cleared, the normal screen,
    // and the cursor and keypad keys in their normal mode.
    if (color_mode != ColorMode::mono) put_cap(out, string_cap("op"));
    put_cap(out, tiparm(caps.cup, terminal_lines() - 1, 0));
    put_cap(out, string_cap("el"));
    put_cap(out, string_cap("rmcup"));
    put_cap(out, caps.cr);
    put_cap(out, string_cap("rmkx"));
    send(out);
    cursor_state = CursorState::unknown;
    forget_terminal();
}

std::string output_emergency_reset() {
    std::string reset;
    auto add = [&reset](const char* name) {
        if (const char* value = string_cap(name)) reset += value;
    };
    reset += "\033[?1000l\033[?1002l\033[?1006l"; // mouse reports off
    add("rmacs");
    add("sgr0");
    add("rmkx"); // cursor and keypad keys back in their normal mode, as endwin leaves them
    add("cnorm");
    add("rmcup");
    return reset;
}

void keep_crash_shape_current() {
    follow_reported_shape();
}

void reset_output_state() {
    color_mode = ColorMode::mono;
    held_setup.clear();
    cursor_state = CursorState::unknown;
    shape_changed = false;
    forget_terminal();
}
