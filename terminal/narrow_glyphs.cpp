// The tables of the drawing without UTF-8: each code page 437 character's letter in the
// VT100 alternate character set and its ASCII stand-in, and the choice between them and
// the locale's own characters.
#include "terminal/narrow_glyphs.h"

#include "terminal/cp437.h"

#include <cstring>

namespace {

// Stand-ins for 0-31 and 127 (the screen's symbols) and 128-255; 32-126 are themselves.
// Shades are blanks, so that a shaded background and an empty field's fill never look
// like text; blocks and the square are '#'.
constexpr char LOW_ASCII[33] = " oo****oooomfdd*><|!PS_|^v><L-^v";
constexpr char HIGH_ASCII[129] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
                                 "aiounNao~--%%!<> :#|++++++|+++++"  // A0-BF
                                 "++++-++++++++=+++++++++++++#####"  // C0-DF
                                 "aBGpSsutFOOd8fen=+><()/~o..vn2# "; // E0-FF

struct AcsEntry {
    uint8_t ch;
    char letter;
};

// The alternate set's letters: l k m j corners, q x lines, t u w v n tees and cross
// (double and mixed lines as single ones), a checkerboard shade, 0 solid block, and the
// symbols f ° g ± ~ bullet y ≤ z ≥ { π } £ ` diamond + , - . arrows.
constexpr AcsEntry acs_entries[] = {
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'},
    {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'},
    {0xBE, 'j'}, {0xBD, 'j'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xB0, 'a'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xFE, '0'},
    {0xF8, 'f'}, {0xF1, 'g'}, {0xFA, '~'}, {0xF9, '~'}, {0x07, '~'}, {0xF3, 'y'}, {0xF2, 'z'},
    {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'}, {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},
};

} // namespace

Charset choose_charset(const char* forced, const char* codeset) {
    if (forced) {
        if (std::strcmp(forced, "utf-8") == 0 || std::strcmp(forced, "UTF-8") == 0)
            return Charset::utf8;
        if (std::strcmp(forced, "locale") == 0) return Charset::locale;
        if (std::strcmp(forced, "ascii") == 0) return Charset::ascii;
    }
    return codeset && std::strcmp(codeset, "UTF-8") == 0 ? Charset::utf8 : Charset::locale;
}

char cp437_acs_letter(uint8_t ch) {
    for (const AcsEntry& e : acs_entries)
        if (e.ch == ch) return e.letter;
    return 0;
}

bool cp437_is_line(uint8_t ch) {
    return (ch >= 0xB0 && ch <= 0xDF) || ch == 0xFE;
}

char cp437_ascii(uint8_t ch) {
    if (ch < 32) return LOW_ASCII[ch];
    if (ch == 127) return '^';
    if (ch < 128) return char(ch);
    return HIGH_ASCII[ch - 128];
}

NarrowGlyph narrow_glyph(uint8_t ch, const char* acs_map, std::string (*locale_bytes)(char32_t)) {
    NarrowGlyph g;
    const char32_t u = cp437_to_unicode(ch);
    if (u < 0x80) {
        g.bytes = std::string(1, char(u));
        return g;
    }
    const char letter = cp437_acs_letter(ch);
    const char acs = acs_map && letter ? acs_map[uint8_t(letter)] : 0;
    if (acs && cp437_is_line(ch)) {
        g.alternate = true;
        g.bytes = std::string(1, acs);
        return g;
    }
    if (locale_bytes) {
        g.bytes = locale_bytes(u);
        if (!g.bytes.empty()) return g;
    }
    if (acs) {
        g.alternate = true;
        g.bytes = std::string(1, acs);
        return g;
    }
    g.bytes = std::string(1, cp437_ascii(ch));
    return g;
}
