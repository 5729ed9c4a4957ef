// The real program on the kinds of terminal it meets: 24 rows, a window that shrinks, a
// line that reports no size, an 8-color description on a 16-color emulator, the keypad,
// and Ctrl-L after another program has written over the screen.
#include "e2e/pty_session.h"
#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool main_screen_up(PtySession& s) {
    return s.wait_for_text("Tamrik Configuration") && s.wait_for_text(" Exit and abandon  ") &&
           s.wait_quiet();
}

PtyOptions in_dir(const TempDir& dir, int cols = 80, int rows = 25) {
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    options.cols = cols;
    options.rows = rows;
    return options;
}

// A settings file of defaults with Mouse used switched on: the defaults the program saves,
// with the switch's bit set.
void write_settings_with_mouse(const TempDir& dir) {
    {
        PtySession first(tamsetup_binary(), {}, in_dir(dir));
        ASSERT_TRUE(main_screen_up(first)) << first.dump();
        first.send("q");
        ASSERT_TRUE(first.wait_exit()) << first.dump();
    }
    std::ifstream in(dir.file("tamrk.inf"), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 396u);
    bytes[130] |= 0x20; // Mouse used
    std::ofstream out(dir.file("tamrk.inf"), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(TerminalKinds, TwentyFourRowsShowScreenRowsOneToTwentyFourWithClicksMapped) {
    TempDir dir;
    write_settings_with_mouse(dir);
    PtySession s(tamsetup_binary(), {}, in_dir(dir, 80, 24));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    // Screen row 0, the title box's top edge, is left off; row 1 is on terminal row 0.
    EXPECT_EQ(s.row_text(0).substr(0, 24), "│ Tamrik Configuration") << s.dump();
    EXPECT_EQ(s.row_text(2).substr(0, 3), "└") << s.dump();
    EXPECT_EQ(s.row_text(23).substr(0, 9), " F1 Help ") << s.dump();
    ASSERT_TRUE(s.mouse_reporting());
    s.click(35, 15); // screen row 16: " About...          "
    ASSERT_TRUE(s.wait_for_text("V3.032")) << s.dump();
    s.click(5, 5, 2);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("V3.032"); })) << s.dump();
    s.click(35, 13); // screen row 14: " Exit and abandon  "
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
}

// Shrinking to 24 rows and growing back: the screen moves up one row and back down.
TEST(TerminalKinds, ResizeToTwentyFourRowsAndBack) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(s.row_text(0).substr(0, 3), "┌");
    s.resize(80, 24);
    ASSERT_TRUE(s.wait_until([&] { return s.row_text(0).substr(0, 3) == "│"; })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_EQ(s.row_text(23).substr(0, 9), " F1 Help ") << s.dump();
    EXPECT_FALSE(s.screen_contains("needs a terminal")) << s.dump();
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_until([&] { return s.row_text(0).substr(0, 3) == "┌"; })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_EQ(s.row_text(24).substr(0, 9), " F1 Help ") << s.dump();
}

// The notice after a shrink stands on a cleared terminal: no cell of the old screen stays
// beside or below it, and it names the least size that works.
TEST(TerminalKinds, NoticeAfterAShrinkHasNoStaleCells) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.resize(70, 20);
    ASSERT_TRUE(s.wait_for_text("70x20")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    const std::vector<std::string> notice = {"Tamsetup needs a terminal", "of at least 80x24.",
                                             "This one is 70x20.", "Please enlarge the window."};
    for (int row = 0; row < 20; ++row) {
        std::string want = row < int(notice.size()) ? notice[size_t(row)] : "";
        want.resize(70, ' ');
        EXPECT_EQ(s.row_text(row), want) << "row " << row << s.dump();
        for (int col = 0; col < 70; ++col) {
            const ScreenCell cell = s.cell(col, row);
            ASSERT_TRUE(cell.bg == -1 || cell.bg == 0) << col << "," << row << s.dump();
        }
    }
    s.resize(80, 25);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(s.row_text(0).substr(0, 3), "┌");
}

// A line that reports 0x0 has no size: LINES and COLUMNS count, else the description's
// lines and cols (80x24 for xterm-256color, 80x25 for pcansi-25), which now work too.
TEST(TerminalKinds, NoReportedSizeTakesLinesAndColumnsThenTheDescription) {
    {
        TempDir dir;
        PtyOptions options = in_dir(dir, 80, 25);
        options.reports_size = false;
        PtySession s(tamsetup_binary(), {}, options);
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        EXPECT_EQ(s.row_text(0).substr(0, 24), "│ Tamrik Configuration") << s.dump();
        EXPECT_EQ(s.row_text(23).substr(0, 9), " F1 Help ") << s.dump();
    }
    {
        TempDir dir;
        PtyOptions options = in_dir(dir, 80, 25);
        options.reports_size = false;
        options.env.push_back({"LINES", "25"});
        options.env.push_back({"COLUMNS", "80"});
        PtySession s(tamsetup_binary(), {}, options);
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        EXPECT_EQ(s.row_text(0).substr(0, 3), "┌") << s.dump();
        EXPECT_EQ(s.row_text(24).substr(0, 9), " F1 Help ") << s.dump();
    }
    {
        // A description of 25 lines: the screen's own 25 rows, none left off.
        TempDir dir;
        PtyOptions options = in_dir(dir, 80, 25);
        options.reports_size = false;
        options.term = "pcansi-25";
        PtySession s(tamsetup_binary(), {}, options);
        ASSERT_TRUE(s.wait_for_text(" F1 Help ")) << s.dump();
        EXPECT_EQ(s.row_text(24).substr(0, 9), " F1 Help ") << s.dump();
    }
    {
        TempDir dir;
        PtyOptions options = in_dir(dir, 80, 25);
        options.reports_size = false;
        options.env.push_back({"LINES", "20"});
        PtySession s(tamsetup_binary(), {}, options);
        ASSERT_TRUE(s.wait_for_text("Esc ends")) << s.dump();
        EXPECT_TRUE(s.screen_contains("80x20")) << s.dump();
    }
}

// A terminal that reports its size is taken at its word: LINES and COLUMNS left over in
// the environment don't shrink the screen.
TEST(TerminalKinds, ReportedSizeWinsOverLinesAndColumns) {
    TempDir dir;
    PtyOptions options = in_dir(dir, 80, 25);
    options.env.push_back({"LINES", "20"});
    options.env.push_back({"COLUMNS", "60"});
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(s.row_text(0).substr(0, 3), "┌") << s.dump();
}

// The keypad in application mode types digits into a number field, with its Enter.
TEST(TerminalKinds, KeypadTypesIntoANumberField) {
    for (const char* term : {"xterm", "putty", "linux", "xterm-256color"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        PtyOptions options = in_dir(dir);
        options.term = term;
        PtySession s(tamsetup_binary(), {}, options);
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        s.send("s");
        ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
        s.send("p");
        ASSERT_TRUE(s.wait_quiet());
        s.send("\x1bOq\x1bOu\x1bOM"); // keypad 1, 5 and Enter
        ASSERT_TRUE(s.wait_for_text("Poll period : 15 sec")) << s.dump();
    }
}

// Under TERM=xterm (8 colors) on an emulator that says it has more, the bright colors
// are the 16-color codes, not bold; TAMSETUP_COLORS forces either way.
int ansi_of(int dos) {
    static const int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[dos];
}

struct ColorCase {
    const char* name;
    const char* term;
    std::vector<std::pair<std::string, std::string>> env;
    bool sixteen;
};

class ColorsByEnvironment : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorsByEnvironment, BrightColorsAsTheTerminalHasThem) {
    const ColorCase& c = GetParam();
    PtyOptions options;
    options.term = c.term;
    options.env = c.env;
    PtySession s(tool_path("screen_probe"), {}, options);
    ASSERT_TRUE(s.wait_until([&] {
        return s.screen_contains("last none") && s.cell(79, 24).ch == U'*';
    })) << s.dump();
    for (int attr = 0; attr < 256; ++attr) {
        const ScreenCell cell = s.cell(attr % 16 * 2, 9 + attr / 16);
        const int fg = c.sixteen ? attr & 15 : attr & 7, bg = c.sixteen ? attr >> 4 : attr >> 4 & 7;
        ASSERT_EQ(cell.fg, ansi_of(fg)) << "attribute " << attr;
        ASSERT_EQ(cell.bg, ansi_of(bg)) << "attribute " << attr;
        ASSERT_EQ(cell.bold, !c.sixteen && (attr & 8) != 0) << "attribute " << attr;
    }
    if (std::string(c.term) == "xterm") {
        // The 16-color codes themselves, e.g. 97 bright white and 104 light blue.
        const std::regex bright_code("\x1b\\[([0-9;]*;)?(9[0-7]|10[0-7])[;m]");
        EXPECT_EQ(std::regex_search(s.output(), bright_code), c.sixteen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TerminalKinds, ColorsByEnvironment,
    ::testing::Values(
        ColorCase{"xterm_alone", "xterm", {}, false},
        ColorCase{"xterm_colorterm", "xterm", {{"COLORTERM", "truecolor"}}, true},
        ColorCase{"xterm_vte", "xterm", {{"VTE_VERSION", "7600"}}, true},
        ColorCase{"xterm_konsole", "xterm", {{"KONSOLE_VERSION", "230805"}}, true},
        ColorCase{"xterm_windows_terminal", "xterm", {{"WT_SESSION", "x"}}, true},
        ColorCase{"xterm_term_program", "xterm", {{"TERM_PROGRAM", "iTerm.app"}}, true},
        ColorCase{"xterm_xterm_version", "xterm", {{"XTERM_VERSION", "XTerm(379)"}}, true},
        ColorCase{"mlterm_mlterm", "mlterm", {{"MLTERM", "3.9.3"}}, true},
        ColorCase{"mlterm_alone", "mlterm", {}, false},
        ColorCase{"xterm_forced_16", "xterm", {{"TAMSETUP_COLORS", "16"}}, true},
        ColorCase{"xterm_colorterm_forced_8",
                  "xterm",
                  {{"COLORTERM", "truecolor"}, {"TAMSETUP_COLORS", "8"}},
                  false},
        ColorCase{"xterm_256color_forced_8", "xterm-256color", {{"TAMSETUP_COLORS", "8"}}, false},
        ColorCase{"xterm_256color", "xterm-256color", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything the emulator shows: each cell's character and look, and the cursor.
std::vector<std::string> snapshot(const PtySession& s) {
    std::vector<std::string> cells;
    for (int row = 0; row < s.rows(); ++row) {
        for (int col = 0; col < s.cols(); ++col) {
            const ScreenCell c = s.cell(col, row);
            cells.push_back(std::to_string(int(c.ch)) + "/" + std::to_string(c.fg) + "/" +
                            std::to_string(c.bg) + (c.bold ? "b" : "") + (c.reverse ? "r" : ""));
        }
    }
    const CursorInfo cursor = s.cursor();
    cells.push_back("cursor " + std::to_string(cursor.col) + "," + std::to_string(cursor.row) +
                    (cursor.visible ? " shown" : " hidden"));
    return cells;
}

struct WindowCase {
    const char* name;
    std::vector<std::string> keys; // from the main menu, each followed by a quiet wait
    const char* shows;             // text on the screen once there
};

class CtrlLRepaints : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CtrlLRepaints, TheScreenAfterForeignOutput) {
    const WindowCase& c = GetParam();
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    for (const std::string& k : c.keys) {
        s.send(k);
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
    }
    ASSERT_TRUE(s.wait_for_text(c.shows)) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    const std::vector<std::string> before = snapshot(s);

    s.foreign_output("\x1b[5;10H\x1b[1;31;42mMessage from root: going down\x1b[0m\r\n\r\n");
    ASSERT_TRUE(s.wait_for_text("going down")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send("\x0c");
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("going down"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    const std::vector<std::string> after = snapshot(s);
    ASSERT_EQ(after.size(), before.size());
    // The clock's cells (row 1, right of the title) may have moved on to the next minute
    // between the two looks; the foreign text went elsewhere.
    const auto clock_cell = [&](size_t i) {
        return int(i / 80) == 1 && int(i % 80) >= 24 && int(i % 80) < 79;
    };
    for (size_t i = 0; i < before.size(); ++i)
        if (!clock_cell(i)) {
            ASSERT_EQ(after[i], before[i]) << "cell " << i % 80 << "," << i / 80 << s.dump();
        }
}

INSTANTIATE_TEST_SUITE_P(TerminalKinds, CtrlLRepaints,
                         ::testing::Values(WindowCase{"main_menu", {}, "Exit and abandon"},
                                           WindowCase{"submenu", {"m"}, "Border character"},
                                           WindowCase{"color_picker", {"m", "b"}, "Test menu"},
                                           WindowCase{"field_editor", {"s", "p"}, "Poll period"},
                                           WindowCase{"ring_grid", {"r"}, "Sunday from 12:00 am"},
                                           WindowCase{"help", {keys::f1}, "F1"},
                                           WindowCase{"message_box", {"a"}, "V3.032"}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a field Ctrl-L types nothing: the value typed around it is all there is.
TEST(TerminalKinds, CtrlLTypesNothingInAField) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
    s.send("p");
    ASSERT_TRUE(s.wait_quiet());
    s.send("2\x0c"
           "7\r");
    ASSERT_TRUE(s.wait_for_text("Poll period : 27 sec")) << s.dump();
}

// The locales: UTF-8 ones and C draw UTF-8; a Latin-1 one (made here with localedef)
// draws lines through the alternate character set, Latin-1 characters as themselves and
// ASCII for the rest. No screen shows a question mark or a replacement character, and
// the ring grid's set and clear marks, the background's shade and the field's fill stay
// apart from each other and from text.
struct LocaleCase {
    const char* name;
    const char* lc_all;
    const char* charset; // TAMSETUP_CHARSET, or nullptr
    bool latin1_terminal;
};

// Makes en_US.ISO-8859-1 in the directory, for LOCPATH; false where the locale sources
// or localedef are missing.
bool make_latin1_locale(const TempDir& locales) {
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 " + locales.file("en_US.ISO-8859-1") + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

constexpr const char* no_latin1_locale =
    "localedef could not make en_US.ISO-8859-1 (the locales package with its sources is "
    "needed)";

class DrawsInLocale : public ::testing::TestWithParam<LocaleCase> {
  protected:
    TempDir locales;
};

int marks_of(const PtySession& s, char32_t ch) {
    int n = 0;
    for (int row = 0; row < s.rows(); ++row)
        for (int col = 0; col < s.cols(); ++col) n += s.cell(col, row).ch == ch;
    return n;
}

void expect_no_question_marks(const PtySession& s, const char* where) {
    EXPECT_EQ(marks_of(s, U'?'), 0) << where << s.dump();
    EXPECT_EQ(marks_of(s, 0xFFFD), 0) << where << s.dump();
}

bool is_text(char32_t ch) {
    return (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z');
}

TEST_P(DrawsInLocale, EveryScreenWithoutQuestionMarksAndWithDistinctMarks) {
    const LocaleCase& c = GetParam();
    TempDir dir;
    PtyOptions options = in_dir(dir);
    options.env.push_back({"LC_ALL", c.lc_all});
    if (c.charset) options.env.push_back({"TAMSETUP_CHARSET", c.charset});
    options.utf8 = !c.latin1_terminal;
    if (std::string(c.lc_all) == "en_US.ISO-8859-1") {
        if (!make_latin1_locale(locales)) GTEST_SKIP() << no_latin1_locale;
        options.env.push_back({"LOCPATH", locales.path()});
    }
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    expect_no_question_marks(s, "main screen");
    const char32_t corner = s.cell(0, 0).ch, shade = s.cell(2, 20).ch;
    EXPECT_TRUE(corner == U'┌' || corner == U'+') << s.dump();
    EXPECT_NE(shade, U' ') << s.dump();
    EXPECT_FALSE(is_text(shade)) << s.dump();

    s.send("m"); // a menu
    ASSERT_TRUE(s.wait_for_text("Border character")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    expect_no_question_marks(s, "menu");
    s.send("\x1b");
    ASSERT_TRUE(s.wait_quiet());

    s.send("r"); // the ring grid: Sunday set, Monday cleared
    ASSERT_TRUE(s.wait_for_text("Sunday from")) << s.dump();
    s.send("s");
    s.send(keys::down);
    s.send("c");
    ASSERT_TRUE(s.wait_for_text("Monday from")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    expect_no_question_marks(s, "ring grid");
    const char32_t set = s.cell(18 + 5, 10).ch, clear = s.cell(18 + 5, 11).ch;
    EXPECT_NE(set, clear) << s.dump();
    EXPECT_NE(set, shade) << s.dump();
    EXPECT_FALSE(is_text(set)) << s.dump();
    EXPECT_FALSE(is_text(clear)) << s.dump();
    s.send("\x1b");
    ASSERT_TRUE(s.wait_quiet());

    s.send("f"); // a field editor on the first path
    ASSERT_TRUE(s.wait_for_text("Abort")) << s.dump();
    s.send("a");
    ASSERT_TRUE(s.wait_quiet());
    s.send("ab"); // typed over the start of the name
    ASSERT_TRUE(s.wait_quiet());
    expect_no_question_marks(s, "field editor");
    const char32_t fill = s.cell(60, 8).ch; // past the name, in the field's fill
    EXPECT_EQ(s.cell(12, 8).ch, U'a') << s.dump();
    EXPECT_EQ(s.cell(13, 8).ch, U'b') << s.dump();
    EXPECT_FALSE(is_text(fill)) << s.dump();
    EXPECT_NE(fill, U' ') << s.dump();
    EXPECT_NE(fill, set) << s.dump();
    s.send("\x1b");
}

INSTANTIATE_TEST_SUITE_P(TerminalKinds, DrawsInLocale,
                         ::testing::Values(LocaleCase{"c_utf8", "C.UTF-8", nullptr, false},
                                           LocaleCase{"c", "C", nullptr, false},
                                           LocaleCase{"latin1", "en_US.ISO-8859-1", nullptr, true},
                                           LocaleCase{"c_forced_ascii", "C", "ascii", false},
                                           LocaleCase{"c_forced_locale", "C", "locale", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every code page 437 character as the emulator shows it without UTF-8, checked against
// what a reader may take for it: ASCII as itself; under a Latin-1 locale every character
// Latin-1 has as itself; lines as lines (the emulator's rendering of the alternate set);
// blocks as blocks, or marks that read as no text where the set has none; anything else as
// printable ASCII or a symbol of the alternate set. Never a question mark, and the alternate set is
// off again for the text that follows.
struct ProbeCharsetCase {
    const char* name;
    const char* term;
    const char* lc_all;
    const char* charset; // TAMSETUP_CHARSET, or nullptr
    bool latin1_terminal;
    // The description's alternate set has the solid block ('0' in its acsc), which the
    // emulator draws as the letter itself.
    bool acs_block;
};

class ProbeWithoutUtf8 : public ::testing::TestWithParam<ProbeCharsetCase> {
  protected:
    TempDir locales;
};

bool is_line(char32_t ch) {
    return ch >= 0x2500 && ch <= 0x257F;
}

bool is_block(char32_t ch) {
    return ch >= 0x2580 && ch <= 0x259F;
}

// Printable ASCII that reads as no letter or digit, nor as the question mark.
bool is_ascii_mark(char32_t ch) {
    return ch >= 0x20 && ch < 0x7F && ch != U'?' && !is_text(ch);
}

// The symbols of the alternate set as the emulator draws them: diamond ° ± · ≤ ≥ π £ ≠.
bool is_acs_symbol(char32_t ch) {
    return std::u32string_view(U"\u25C6\u00B0\u00B1\u00B7\u2A7D\u2A7E\u03C0\u00A3\u2260")
               .find(ch) != std::u32string_view::npos;
}

TEST_P(ProbeWithoutUtf8, EveryCharacterReadsAsItselfOrAStandIn) {
    const ProbeCharsetCase& c = GetParam();
    PtyOptions options;
    options.term = c.term;
    options.utf8 = !c.latin1_terminal;
    options.env = {{"LC_ALL", c.lc_all}};
    if (c.charset) options.env.push_back({"TAMSETUP_CHARSET", c.charset});
    const bool latin1 = std::string(c.lc_all) == "en_US.ISO-8859-1";
    if (latin1) {
        if (!make_latin1_locale(locales)) GTEST_SKIP() << no_latin1_locale;
        options.env.push_back({"LOCPATH", locales.path()});
    }
    PtySession s(tool_path("screen_probe"), {}, options);
    ASSERT_TRUE(s.wait_until([&] {
        return s.screen_contains("last none") && s.cell(79, 24).ch == U'*';
    })) << s.dump();
    for (int ch = 1; ch < 256; ++ch) {
        SCOPED_TRACE("character " + std::to_string(ch));
        const char32_t want = cp437_to_unicode(uint8_t(ch));
        const char32_t shown = s.cell(ch % 64, 5 + ch / 64).ch;
        ASSERT_NE(shown, 0xFFFDu) << s.dump();
        if (want < 0x80) {
            EXPECT_EQ(shown, want);
        } else if (is_line(want)) {
            EXPECT_TRUE(is_line(shown)) << int(shown) << s.dump(); // every set here has lines
        } else if (is_block(want) || ch == 0xFE) {
            // A block where the set has one, else a mark that is no text.
            const bool acs_block = c.acs_block && shown == U'0';
            EXPECT_TRUE(is_block(shown) || is_ascii_mark(shown) || acs_block)
                << int(shown) << s.dump();
        } else if (latin1 && want >= 0xA0 && want <= 0xFF) {
            EXPECT_EQ(shown, want) << s.dump();
        } else {
            EXPECT_NE(shown, U'?');
            const bool ascii = shown >= 0x20 && shown < 0x7F;
            const bool latin1_char = latin1 && shown >= 0xA0 && shown <= 0xFF;
            EXPECT_TRUE(ascii || latin1_char || is_acs_symbol(shown)) << int(shown) << s.dump();
        }
    }
    // The frame in lines, and the text beside it as text (the alternate set switched off
    // for it, as before the ASCII characters above).
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐") << s.dump();
    EXPECT_EQ(s.row_text(3).substr(0, 15), "└───┘") << s.dump();
    EXPECT_EQ(s.row_text(0).substr(0, 12), "screen_probe") << s.dump();
}

INSTANTIATE_TEST_SUITE_P(
    TerminalKinds, ProbeWithoutUtf8,
    ::testing::Values(
        ProbeCharsetCase{"xterm_latin1", "xterm-256color", "en_US.ISO-8859-1", nullptr, true,
                         false},
        ProbeCharsetCase{"linux_latin1", "linux", "en_US.ISO-8859-1", nullptr, true, true},
        ProbeCharsetCase{"vt220_latin1", "vt220", "en_US.ISO-8859-1", nullptr, true, false},
        ProbeCharsetCase{"xterm_forced_ascii", "xterm-256color", "C", "ascii", false, false},
        ProbeCharsetCase{"screen_forced_locale", "screen", "C", "locale", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
