// The drawing without UTF-8: which way each code page 437 character goes, by table.
#include "terminal/narrow_glyphs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// The VT100 set as xterm's acsc names it: each letter drawn by itself.
struct Vt100 {
    char map[128] = {};
    Vt100() {
        for (const char* p = "`afgjklmnopqrstuvwxyz{|}~0+,-."; *p; ++p) map[int(*p)] = *p;
    }
};

// A Latin-1 locale: the characters up to 255 are their own byte.
std::string latin1(char32_t ch) {
    if (ch >= 0xA0 && ch <= 0xFF) return std::string(1, char(ch));
    return {};
}

TEST(NarrowGlyphs, AsciiOnlyHasAReadableStandInForEveryCharacter) {
    for (int ch = 0; ch < 256; ++ch) {
        const NarrowGlyph g = narrow_glyph(uint8_t(ch), nullptr, nullptr);
        ASSERT_FALSE(g.alternate) << ch;
        ASSERT_EQ(g.bytes.size(), 1u) << ch;
        const char c = g.bytes[0];
        EXPECT_TRUE(c >= 32 && c <= 126) << ch;
        if (ch != '?') {
            EXPECT_NE(c, '?') << ch;
        }
        if (ch >= 32 && ch <= 126) {
            EXPECT_EQ(c, char(ch));
        }
    }
    // Shades are blanks, apart from text; the square and the blocks are '#'.
    EXPECT_EQ(narrow_glyph(0xB0, nullptr, nullptr).bytes, " ");
    EXPECT_EQ(narrow_glyph(0xFE, nullptr, nullptr).bytes, "#");
    EXPECT_EQ(narrow_glyph(0xC4, nullptr, nullptr).bytes, "-");
    EXPECT_EQ(narrow_glyph(0xBA, nullptr, nullptr).bytes, "|");
    EXPECT_EQ(narrow_glyph(0xC9, nullptr, nullptr).bytes, "+");
    EXPECT_EQ(narrow_glyph(0x82, nullptr, nullptr).bytes, "e");
}

struct WayCase {
    uint8_t ch;
    bool alternate;
    std::string bytes;
};

TEST(NarrowGlyphs, LinesByTheAlternateSetOthersInTheLocaleThenTheSetThenAscii) {
    const Vt100 vt100;
    const WayCase cases[] = {
        {0xDA, true, "l"},     {0xC9, true, "l"},     {0xC4, true, "q"},     {0xCD, true, "q"},
        {0xB3, true, "x"},     {0xC5, true, "n"},     {0xB0, true, "a"},     {0xDB, true, "0"},
        {0xFE, true, "0"},     {0x82, false, "\xE9"}, {0xF8, false, "\xB0"}, {0xF1, false, "\xB1"},
        {0xAF, false, "\xBB"}, {0xF3, true, "y"},     {0xE3, true, "{"},     {0x1A, true, "+"},
        {0xEC, false, "8"},    {'A', false, "A"},     {0, false, " "},
    };
    for (const WayCase& c : cases) {
        const NarrowGlyph g = narrow_glyph(c.ch, vt100.map, latin1);
        EXPECT_EQ(g.alternate, c.alternate) << int(c.ch);
        EXPECT_EQ(g.bytes, c.bytes) << int(c.ch);
    }
    // Without the locale's help the symbols the set has come from it.
    EXPECT_EQ(narrow_glyph(0xF8, vt100.map, nullptr).bytes, "f");
    // A terminal whose set lacks a letter: the stand-in.
    char partial[128] = {};
    partial[int('q')] = 'q';
    EXPECT_EQ(narrow_glyph(0xB3, partial, nullptr).bytes, "|");
    EXPECT_TRUE(narrow_glyph(0xC4, partial, nullptr).alternate);
}

// Drawn from the alternate set a letter is a line or a block, not text.
bool looks_like_text(const NarrowGlyph& g) {
    return !g.alternate && std::isalnum(static_cast<unsigned char>(g.bytes[0]));
}

// The ring grid's set and clear marks (254 and a blank) and the shade of the background
// and of a field's fill (176), with the alternate set and without.
TEST(NarrowGlyphs, TheRingMarksTheShadeAndTheFillStayApart) {
    const Vt100 vt100;
    for (const char* map :
         {static_cast<const char*>(vt100.map), static_cast<const char*>(nullptr)}) {
        const NarrowGlyph set = narrow_glyph(0xFE, map, latin1);
        const NarrowGlyph clear = narrow_glyph(' ', map, latin1);
        const NarrowGlyph shade = narrow_glyph(0xB0, map, latin1);
        EXPECT_NE(set.bytes, clear.bytes);
        EXPECT_NE(set.bytes, shade.bytes);
        EXPECT_FALSE(looks_like_text(set));
        EXPECT_FALSE(looks_like_text(shade));
    }
}

TEST(NarrowGlyphs, CharsetByTheVariableThenTheCodeset) {
    EXPECT_EQ(choose_charset(nullptr, "UTF-8"), Charset::utf8);
    EXPECT_EQ(choose_charset(nullptr, "ISO-8859-1"), Charset::locale);
    EXPECT_EQ(choose_charset(nullptr, "ANSI_X3.4-1968"), Charset::locale);
    EXPECT_EQ(choose_charset("ascii", "UTF-8"), Charset::ascii);
    EXPECT_EQ(choose_charset("locale", "UTF-8"), Charset::locale);
    EXPECT_EQ(choose_charset("utf-8", "ISO-8859-1"), Charset::utf8);
    EXPECT_EQ(choose_charset("bogus", "ISO-8859-1"), Charset::locale);
}

} // namespace
