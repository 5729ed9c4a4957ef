// The terminal's keys: the escape sequences its description gives its keys, looked up as
// the bytes arrive. Built once from the description when the terminal is opened.
#include "terminal/key_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <curses.h>
#include <string>
#include <term.h>
#include <vector>

namespace {

// A key's sequence as three words, its bytes first to last from the top of the first
// word, the rest zero (no key's sequence holds a zero byte): the words compare in the
// order of the bytes, and a start of a sequence is the same words masked, so that the
// table is sorted and searched with a few integer compares and no allocation.
struct Bytes {
    uint64_t w[3];
    uint8_t length;
};
constexpr size_t MOST_BYTES = sizeof Bytes::w;

Bytes bytes_of(const char* seq, size_t length) {
    Bytes b = {{0, 0, 0}, uint8_t(length)};
    for (size_t i = 0; i < length; ++i)
        b.w[i / 8] |= uint64_t(uint8_t(seq[i])) << (56 - 8 * (i % 8));
    return b;
}

bool before(const Bytes& a, const Bytes& b) {
    if (a.w[0] != b.w[0]) return a.w[0] < b.w[0];
    if (a.w[1] != b.w[1]) return a.w[1] < b.w[1];
    return a.w[2] < b.w[2];
}

bool same(const Bytes& a, const Bytes& b) {
    return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
}

// Whether a starts with the length bytes of start.
bool starts_with(const Bytes& a, const Bytes& start) {
    for (size_t i = 0; i < 3; ++i) {
        const size_t kept = start.length > 8 * i ? start.length - 8 * i : 0;
        if (kept == 0) return true;
        const uint64_t mask = kept >= 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * kept));
        if ((a.w[i] & mask) != start.w[i]) return false;
    }
    return true;
}

struct Entry {
    Bytes bytes;
    int code;
};

// Sorted by their bytes, so that the keys that start with the same bytes lie together.
std::vector<Entry> entries;
// The names of the description's own keys beyond the standard ones, by their code.
std::vector<std::string> extended_names;

bool by_bytes(const Entry& a, const Entry& b) {
    return before(a.bytes, b.bytes);
}

std::vector<Entry>::iterator first_at_or_after(const Bytes& bytes) {
    return std::lower_bound(entries.begin(), entries.end(), bytes,
                            [](const Entry& e, const Bytes& b) { return before(e.bytes, b); });
}

// The standard key capabilities and their key codes, in the order of the codes' names.
struct StandardKey {
    const char* seq;
    int code;
};

// Only sequences that start with Esc: the input is looked up here only at an Esc, and a
// single byte (Backspace's ^H or ^?) is a character of its own. (No terminal's key
// sequence comes near the length kept.)
bool usable(const char* seq) {
    return seq && seq != (const char*)-1 && seq[0] == '\033' && seq[1] != 0 &&
           std::strlen(seq) <= MOST_BYTES;
}

Entry entry_of(const char* seq, int code) {
    return {bytes_of(seq, std::strlen(seq)), code};
}

} // namespace

void build_key_table() {
    entries.clear();
    extended_names.clear();
    if (!cur_term) return;
    const StandardKey standard[] = {
        {key_a1, KEY_A1},
        {key_a3, KEY_A3},
        {key_b2, KEY_B2},
        {key_backspace, KEY_BACKSPACE},
        {key_beg, KEY_BEG},
        {key_btab, KEY_BTAB},
        {key_c1, KEY_C1},
        {key_c3, KEY_C3},
        {key_cancel, KEY_CANCEL},
        {key_catab, KEY_CATAB},
        {key_clear, KEY_CLEAR},
        {key_close, KEY_CLOSE},
        {key_command, KEY_COMMAND},
        {key_copy, KEY_COPY},
        {key_create, KEY_CREATE},
        {key_ctab, KEY_CTAB},
        {key_dc, KEY_DC},
        {key_dl, KEY_DL},
        {key_down, KEY_DOWN},
        {key_eic, KEY_EIC},
        {key_end, KEY_END},
        {key_enter, KEY_ENTER},
        {key_eol, KEY_EOL},
        {key_eos, KEY_EOS},
        {key_exit, KEY_EXIT},
        {key_f0, KEY_F(0)},
        {key_f1, KEY_F(1)},
        {key_f10, KEY_F(10)},
        {key_f11, KEY_F(11)},
        {key_f12, KEY_F(12)},
        {key_f13, KEY_F(13)},
        {key_f14, KEY_F(14)},
        {key_f15, KEY_F(15)},
        {key_f16, KEY_F(16)},
        {key_f17, KEY_F(17)},
        {key_f18, KEY_F(18)},
        {key_f19, KEY_F(19)},
        {key_f2, KEY_F(2)},
        {key_f20, KEY_F(20)},
        {key_f21, KEY_F(21)},
        {key_f22, KEY_F(22)},
        {key_f23, KEY_F(23)},
        {key_f24, KEY_F(24)},
        {key_f25, KEY_F(25)},
        {key_f26, KEY_F(26)},
        {key_f27, KEY_F(27)},
        {key_f28, KEY_F(28)},
        {key_f29, KEY_F(29)},
        {key_f3, KEY_F(3)},
        {key_f30, KEY_F(30)},
        {key_f31, KEY_F(31)},
        {key_f32, KEY_F(32)},
        {key_f33, KEY_F(33)},
        {key_f34, KEY_F(34)},
        {key_f35, KEY_F(35)},
        {key_f36, KEY_F(36)},
        {key_f37, KEY_F(37)},
        {key_f38, KEY_F(38)},
        {key_f39, KEY_F(39)},
        {key_f4, KEY_F(4)},
        {key_f40, KEY_F(40)},
        {key_f41, KEY_F(41)},
        {key_f42, KEY_F(42)},
        {key_f43, KEY_F(43)},
        {key_f44, KEY_F(44)},
        {key_f45, KEY_F(45)},
        {key_f46, KEY_F(46)},
        {key_f47, KEY_F(47)},
        {key_f48, KEY_F(48)},
        {key_f49, KEY_F(49)},
        {key_f5, KEY_F(5)},
        {key_f50, KEY_F(50)},
        {key_f51, KEY_F(51)},
        {key_f52, KEY_F(52)},
        {key_f53, KEY_F(53)},
        {key_f54, KEY_F(54)},
        {key_f55, KEY_F(55)},
        {key_f56, KEY_F(56)},
        {key_f57, KEY_F(57)},
        {key_f58, KEY_F(58)},
        {key_f59, KEY_F(59)},
        {key_f6, KEY_F(6)},
        {key_f60, KEY_F(60)},
        {key_f61, KEY_F(61)},
        {key_f62, KEY_F(62)},
        {key_f63, KEY_F(63)},
        {key_f7, KEY_F(7)},
        {key_f8, KEY_F(8)},
        {key_f9, KEY_F(9)},
        {key_find, KEY_FIND},
        {key_help, KEY_HELP},
        {key_home, KEY_HOME},
        {key_ic, KEY_IC},
        {key_il, KEY_IL},
        {key_left, KEY_LEFT},
        {key_ll, KEY_LL},
        {key_mark, KEY_MARK},
        {key_message, KEY_MESSAGE},
        {key_move, KEY_MOVE},
        {key_next, KEY_NEXT},
        {key_npage, KEY_NPAGE},
        {key_open, KEY_OPEN},
        {key_options, KEY_OPTIONS},
        {key_ppage, KEY_PPAGE},
        {key_previous, KEY_PREVIOUS},
        {key_print, KEY_PRINT},
        {key_redo, KEY_REDO},
        {key_reference, KEY_REFERENCE},
        {key_refresh, KEY_REFRESH},
        {key_replace, KEY_REPLACE},
        {key_restart, KEY_RESTART},
        {key_resume, KEY_RESUME},
        {key_right, KEY_RIGHT},
        {key_save, KEY_SAVE},
        {key_sbeg, KEY_SBEG},
        {key_scancel, KEY_SCANCEL},
        {key_scommand, KEY_SCOMMAND},
        {key_scopy, KEY_SCOPY},
        {key_screate, KEY_SCREATE},
        {key_sdc, KEY_SDC},
        {key_sdl, KEY_SDL},
        {key_select, KEY_SELECT},
        {key_send, KEY_SEND},
        {key_seol, KEY_SEOL},
        {key_sexit, KEY_SEXIT},
        {key_sf, KEY_SF},
        {key_sfind, KEY_SFIND},
        {key_shelp, KEY_SHELP},
        {key_shome, KEY_SHOME},
        {key_sic, KEY_SIC},
        {key_sleft, KEY_SLEFT},
        {key_smessage, KEY_SMESSAGE},
        {key_smove, KEY_SMOVE},
        {key_snext, KEY_SNEXT},
        {key_soptions, KEY_SOPTIONS},
        {key_sprevious, KEY_SPREVIOUS},
        {key_sprint, KEY_SPRINT},
        {key_sr, KEY_SR},
        {key_sredo, KEY_SREDO},
        {key_sreplace, KEY_SREPLACE},
        {key_sright, KEY_SRIGHT},
        {key_srsume, KEY_SRSUME},
        {key_ssave, KEY_SSAVE},
        {key_ssuspend, KEY_SSUSPEND},
        {key_stab, KEY_STAB},
        {key_sundo, KEY_SUNDO},
        {key_suspend, KEY_SUSPEND},
        {key_undo, KEY_UNDO},
        {key_up, KEY_UP},
    };
    entries.reserve(std::size(standard) + 64);
    for (const StandardKey& k : standard)
        if (usable(k.seq)) entries.push_back(entry_of(k.seq, k.code));
    // Where two capabilities give the same sequence, the key last in the order of their
    // names (KEY_HOME after KEY_A1, KEY_SF after KEY_DOWN) has it, as curses has it.
    std::stable_sort(entries.begin(), entries.end(), by_bytes);
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        if (same(entries[i].bytes, entries[i + 1].bytes)) entries[i].code = 0; // the later stays
    std::erase_if(entries, [](const Entry& e) { return e.code == 0; });
    // The description's own keys (kUP5, kDC3 ...): every extended string whose name starts
    // with k, where its sequence is free, by a code beyond the standard ones and its name.
    const TERMTYPE& type = cur_term->type;
    const int first = type.num_Strings - type.ext_Strings;
    const int names_before = type.ext_Booleans + type.ext_Numbers;
    // Free: no key's sequence is the same, a start of it, or starts with it; of two of
    // these that clash, the first in the description stays. Sorted, keys that clash lie
    // next to each other.
    struct Own {
        Entry entry;
        int index;
        const char* name;
    };
    std::vector<Own> candidates;
    for (int i = 0; i < type.ext_Strings; ++i) {
        const char* name = type.ext_Names[names_before + i];
        const char* seq = type.Strings[first + i];
        if (!name || name[0] != 'k' || !usable(seq)) continue;
        if (key_table_lookup(seq, std::strlen(seq)) != 0) continue;
        candidates.push_back({entry_of(seq, 0), i, name});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Own& a, const Own& b) { return by_bytes(a.entry, b.entry); });
    std::vector<Own> kept;
    for (const Own& c : candidates) {
        const bool clash = !kept.empty() && (starts_with(c.entry.bytes, kept.back().entry.bytes) ||
                                             starts_with(kept.back().entry.bytes, c.entry.bytes));
        if (!clash)
            kept.push_back(c);
        else if (c.index < kept.back().index)
            kept.back() = c;
    }
    std::vector<Entry> own;
    own.reserve(kept.size());
    for (const Own& k : kept) {
        own.push_back({k.entry.bytes, KEY_MAX + 1 + int(extended_names.size())});
        extended_names.emplace_back(k.name);
    }
    const size_t middle = entries.size();
    entries.insert(entries.end(), own.begin(), own.end());
    std::inplace_merge(entries.begin(), entries.begin() + ptrdiff_t(middle), entries.end(),
                       by_bytes);
}

int key_table_lookup(const char* seq, size_t length) {
    if (length == 0 || length > MOST_BYTES) return 0;
    const Bytes bytes = bytes_of(seq, length);
    auto at = first_at_or_after(bytes);
    if (at == entries.end() || !starts_with(at->bytes, bytes)) return 0;
    // The start of longer keys, whether or not it is a key of its own.
    if (at->bytes.length != length || (at + 1 != entries.end() && starts_with(at[1].bytes, bytes)))
        return -1;
    return at->code;
}

void define_table_key(const char* seq, int code) {
    if (!usable(seq)) return;
    const Entry e = entry_of(seq, code);
    auto at = first_at_or_after(e.bytes);
    if (at != entries.end() && same(at->bytes, e.bytes))
        at->code = code;
    else
        entries.insert(at, e);
}

void remove_table_key(const char* seq) {
    if (!usable(seq)) return;
    const Bytes bytes = bytes_of(seq, std::strlen(seq));
    auto at = first_at_or_after(bytes);
    if (at != entries.end() && same(at->bytes, bytes)) entries.erase(at);
}

const char* key_table_name(int code) {
    const int index = code - KEY_MAX - 1;
    if (index < 0 || size_t(index) >= extended_names.size()) return nullptr;
    return extended_names[size_t(index)].c_str();
}
