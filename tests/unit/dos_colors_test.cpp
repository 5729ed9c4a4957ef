// Screen cells as the terminal shows them: code page 437 as Unicode, and DOS attributes
// as color pairs and video attributes.
#include "terminal/cp437.h"
#include "terminal/dos_colors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Codes 1 to 31 and 127 are control codes in ASCII but have pictures of their own here. Codes 0
// and 32 both show as a space, while 255 is expected as the no-break space, so it stays distinct
// from 32.
TEST(CodePage437, SpotChecks) {
    const struct {
        int code;
        char32_t ch;
    } cases[] = {
        {0, U' '},   {1, U'☺'},   {2, U'☻'},   {3, U'♥'},   {7, U'•'},        {15, U'☼'},
        {16, U'►'},  {24, U'↑'},  {27, U'←'},  {31, U'▼'},  {32, U' '},       {'A', U'A'},
        {'~', U'~'}, {127, U'⌂'}, {128, U'Ç'}, {154, U'Ü'}, {158, U'₧'},      {176, U'░'},
        {177, U'▒'}, {178, U'▓'}, {179, U'│'}, {180, U'┤'}, {191, U'┐'},      {192, U'└'},
        {196, U'─'}, {197, U'┼'}, {201, U'╔'}, {205, U'═'}, {217, U'┘'},      {218, U'┌'},
        {219, U'█'}, {223, U'▀'}, {224, U'α'}, {225, U'ß'}, {227, U'π'},      {236, U'∞'},
        {248, U'°'}, {251, U'√'}, {253, U'²'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(uint8_t(c.code)), c.ch) << c.code;
}

// The loop starts at 1 because 0 shares the space with 32: the way back from a space can give only
// one of them, and the round trip here requires 32.
TEST(CodePage437, EveryCodeShowsAsItsOwnCharacter) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        const char32_t ch = cp437_to_unicode(uint8_t(code));
        // A control character sent to a terminal would act on it instead of filling a cell.
        EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << "code " << code << " is a control character";
        EXPECT_EQ(unicode_to_cp437(ch), code);
        seen.insert(ch);
    }
    EXPECT_EQ(seen.size(), 255u);
    // A character outside the code page gives -1, which can't be taken for a code since those end
    // at 255.
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

// DOS keeps blue in bit 0 and red in bit 2, ANSI the other way round; green and brightness stay
// put. So 3 (blue and green) becomes 6, and 9 (bright blue) becomes 12.
TEST(DosColors, RedAndBlueSwapped) {
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(dos_to_ansi(dos), ansi[dos]) << dos;
}

// Both numbers must suffice: 16 colors need 16 x 16 = 256 pairs, and 8 colors need 8 x 8 = 64. One
// pair short drops a mode, as 16/255 and 8/63 show.
TEST(DosColors, ModeFromColorsAndPairs) {
    const struct {
        int colors, pairs;
        ColorMode mode;
    } cases[] = {
        {256, 65536, ColorMode::ansi16}, {16, 256, ColorMode::ansi16}, {16, 255, ColorMode::ansi8},
        {88, 256, ColorMode::ansi16},    {8, 64, ColorMode::ansi8},    {8, 63, ColorMode::mono},
        {0, 0, ColorMode::mono},         {2, 2, ColorMode::mono},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_color_mode(c.colors, c.pairs), c.mode) << c.colors << "/" << c.pairs;
}

// The low four bits are the foreground and the high four the background, so bit 7 means a bright
// background here, not blinking.
TEST(DosColors, SixteenColorsGiveEveryAttributeItsOwnPair) {
    std::set<int> pairs;
    for (int attr = 0; attr < 256; ++attr) {
        DosLook look = dos_look(ColorMode::ansi16, uint8_t(attr));
        EXPECT_EQ(look.fg, dos_to_ansi(attr & 15));
        EXPECT_EQ(look.bg, dos_to_ansi(attr >> 4));
        EXPECT_FALSE(look.bold || look.reverse || look.underline || look.blank);
        EXPECT_GE(look.pair, 0);
        EXPECT_LT(look.pair, 256);
        pairs.insert(look.pair);
    }
    // With the range checked above, 256 distinct numbers mean that 0 to 255 are each used once.
    EXPECT_EQ(pairs.size(), 256u);
    // The pair number is therefore not simply the attribute: 0x00 has to get another number.
    EXPECT_EQ(dos_look(ColorMode::ansi16, 0x07).pair, 0); // light grey on black
}

// Bit 3 of the attribute turns into bold and bit 7 is dropped, so four attributes share each of
// the 64 pairs.
TEST(DosColors, EightColorsShowBrightForegroundBoldAndBackgroundDark) {
    std::set<int> pairs;
    for (int attr = 0; attr < 256; ++attr) {
        DosLook look = dos_look(ColorMode::ansi8, uint8_t(attr));
        EXPECT_EQ(look.fg, dos_to_ansi(attr & 7)) << attr;
        EXPECT_EQ(look.bg, dos_to_ansi(attr >> 4 & 7)) << attr;
        EXPECT_EQ(look.bold, (attr & 8) != 0) << attr;
        EXPECT_LT(look.pair, 64);
        pairs.insert(look.pair);
        // The same colors share a pair.
        EXPECT_EQ(look.pair, dos_look(ColorMode::ansi8, uint8_t(attr & 0x77)).pair);
    }
    EXPECT_EQ(pairs.size(), 64u);
    DosLook white_on_blue = dos_look(ColorMode::ansi8, 0x1F);
    EXPECT_EQ(white_on_blue.fg, 7);
    EXPECT_TRUE(white_on_blue.bold);
    EXPECT_EQ(white_on_blue.bg, 4);
    // Background 9 loses its bright bit and becomes 1, which is ANSI 4; foreground 14 becomes 6,
    // which is ANSI 3, and its brightness is left to bold.
    DosLook on_light_blue = dos_look(ColorMode::ansi8, 0x9E); // yellow on light blue
    EXPECT_EQ(on_light_blue.bg, 4);
    EXPECT_EQ(on_light_blue.fg, 3);
}

// Without colors, only some attributes stand out: 0x70 reverses, a foreground of 1 on black
// underlines, and black on black is blank even with both bright bits set (0x88). Other
// combinations such as 0x30 show as plain text, so black on a color stays readable.
TEST(DosColors, MonochromeScreen) {
    const struct {
        int attr;
        bool bold, reverse, underline, blank;
    } cases[] = {
        {0x07, false, false, false, false}, {0x0F, true, false, false, false},
        {0x70, false, true, false, false},  {0x00, false, false, false, true},
        {0x01, false, false, true, false},  {0x09, true, false, true, false},
        {0x78, true, true, false, false},   {0x88, false, false, false, true},
        {0x1F, true, false, false, false},  {0x30, false, false, false, false},
    };
    for (const auto& c : cases) {
        DosLook look = dos_look(ColorMode::mono, uint8_t(c.attr));
        EXPECT_EQ(look.bold, c.bold) << c.attr;
        EXPECT_EQ(look.reverse, c.reverse) << c.attr;
        EXPECT_EQ(look.underline, c.underline) << c.attr;
        EXPECT_EQ(look.blank, c.blank) << c.attr;
        EXPECT_EQ(look.pair, 0);
    }
}

} // namespace

namespace {

// The environment a test gives choose_color_mode, instead of the machine's own.
std::vector<std::pair<std::string, std::string>> fake_env;
// The pointer returned leads into fake_env, so it holds only until the next case replaces that
// list. A name not in the list gives null, as getenv does for an unset variable.
const char* fake_getenv(const char* name) {
    for (const auto& [n, v] : fake_env)
        if (n == name) return v.c_str();
    return nullptr;
}

// The color and pair counts stand for what the terminal description reports; env holds the only
// variables the choice can see through fake_getenv.
struct EnvColorCase {
    int colors, pairs;
    std::vector<std::pair<std::string, std::string>> env;
    ColorMode mode;
};

// A sign of a capable emulator lifts 8/64 to bright_sgr but leaves 256/65536 at ansi16.
// TAMSETUP_COLORS outranks COLORTERM and can also lower the mode, yet neither gives colors to a
// terminal that reports none.
TEST(ChooseColorMode, EightColorDescriptionsOfSixteenColorEmulators) {
    const EnvColorCase cases[] = {
        {8, 64, {}, ColorMode::ansi8},
        {8, 64, {{"COLORTERM", "truecolor"}}, ColorMode::bright_sgr},
        {8, 64, {{"COLORTERM", "24bit"}}, ColorMode::bright_sgr},
        {8, 64, {{"COLORTERM", ""}}, ColorMode::ansi8},
        {8, 64, {{"VTE_VERSION", "7600"}}, ColorMode::bright_sgr},
        {8, 64, {{"KONSOLE_VERSION", "230805"}}, ColorMode::bright_sgr},
        {8, 64, {{"WT_SESSION", "abc"}}, ColorMode::bright_sgr},
        {8, 64, {{"TERM_PROGRAM", "tmux"}}, ColorMode::bright_sgr},
        {8, 64, {{"XTERM_VERSION", "XTerm(379)"}}, ColorMode::bright_sgr},
        {8, 64, {{"MLTERM", "3.9.3"}}, ColorMode::bright_sgr},
        {8, 64, {{"XTERM_VERSION", ""}}, ColorMode::ansi8},
        {8, 64, {{"TAMSETUP_COLORS", "16"}}, ColorMode::bright_sgr},
        {8, 64, {{"COLORTERM", "truecolor"}, {"TAMSETUP_COLORS", "8"}}, ColorMode::ansi8},
        {256, 65536, {{"TAMSETUP_COLORS", "8"}}, ColorMode::ansi8},
        {256, 65536, {{"TAMSETUP_COLORS", "mono"}}, ColorMode::mono},
        {256, 65536, {{"COLORTERM", "truecolor"}}, ColorMode::ansi16},
        {0, 0, {{"TAMSETUP_COLORS", "16"}}, ColorMode::mono}, // no colors at all
        {0, 0, {{"COLORTERM", "truecolor"}}, ColorMode::mono},
    };
    for (const EnvColorCase& c : cases) {
        // Set before the call, which reads it through fake_getenv, and replaced whole so that no
        // variable carries over from the case before.
        fake_env = c.env;
        EXPECT_EQ(choose_color_mode(c.colors, c.pairs, fake_getenv), c.mode)
            << c.colors << " colors, " << c.env.size() << " variables";
    }
}

// The pair alone doesn't settle the look in this mode: 0x17 and 0x1F share one, and only fg (7 or
// 15) tells them apart. Bold stays off because the brightness is already in the color number.
TEST(DosLook, BrightSgrHasSixteenColorsOnEightColorPairs) {
    for (int attr = 0; attr < 256; ++attr) {
        const DosLook look = dos_look(ColorMode::bright_sgr, uint8_t(attr));
        EXPECT_EQ(look.fg, dos_to_ansi(attr & 15));
        EXPECT_EQ(look.bg, dos_to_ansi(attr >> 4));
        EXPECT_FALSE(look.bold);
        EXPECT_EQ(look.pair, dos_look(ColorMode::ansi8, uint8_t(attr)).pair);
    }
}

} // namespace
