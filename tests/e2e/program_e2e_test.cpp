// The real program in a pseudo-terminal: the main screen and its clock, the main menu,
// the about box, a submenu, the version warnings, both ways out, a save that fails, and
// the command line.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"
#include "settings/working_vars.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A DOS color number as the ANSI palette index the terminal shows it with: red and blue
// swap places, the bright half stays the bright half.
int ansi(int dos) {
    return (dos & 8) | (dos & 1) << 2 | (dos & 2) | (dos & 4) >> 2;
}

::testing::AssertionResult has_attr(const ScreenCell& cell, int attr) {
    const int fg = ansi(attr & 15), bg = ansi(attr >> 4 & 15);
    if (cell.fg == fg && cell.bg == bg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "fg " << cell.fg << " bg " << cell.bg << ", expected fg " << fg << " bg " << bg;
}

// The default color set of a color terminal.
constexpr int TITLE = 0x31, BACKGROUND = 0x13, NORMAL = 0x30, HIGHLIGHT = 0x3F, BAR_ON = 0x0F,
              BORDER = 0x30, SHADOW = 0x08;

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A settings file of the given version: the version word, then a pattern.
std::vector<char> settings_of_version(unsigned version, size_t size) {
    std::vector<char> bytes(size);
    for (size_t i = 2; i < size; ++i) bytes[i] = char(i * 7 + 3);
    bytes[0] = char(version & 0xFF);
    bytes[1] = char(version >> 8);
    return bytes;
}

// The characters of a run of cells as code page 437 bytes.
std::string cells_text(const PtySession& s, int col, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(s.cell(col + i, row).cp437);
    return text;
}

PtyOptions in_dir(const TempDir& dir) {
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    return options;
}

const char* const main_menu_rows[] = {
    " Menu colors...    ", " Chat colors...    ", " Session control...",
    " Ring schedule...  ", " Files...          ", nullptr,
    " Quit and save     ", " Exit and abandon  ", nullptr,
    " About...          ",
};

bool main_screen_up(PtySession& s) {
    return s.wait_for_text("Tamrik Configuration") && s.wait_for_text(" Exit and abandon  ") &&
           s.wait_quiet();
}

// The clock's text for a moment, in UTC, as the title box shows it.
std::string clock_text(time_t t) {
    static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %s %d, %d  %d:%02d %cm", days[tm.tm_wday],
                  months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900,
                  tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, tm.tm_min,
                  tm.tm_hour < 12 ? 'a' : 'p');
    return text;
}

TEST(Program, MainScreenWithNoFile) {
    TempDir dir;
    const time_t started = time(nullptr);
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    const time_t seen = time(nullptr);

    // Title box.
    EXPECT_EQ(s.cell(0, 0).cp437, 218);
    for (int col = 1; col < 79; ++col) EXPECT_EQ(s.cell(col, 0).cp437, 196) << col;
    EXPECT_EQ(s.cell(79, 0).cp437, 191);
    EXPECT_EQ(cells_text(s, 0, 1, 22), "\xB3 Tamrik Configuration");
    EXPECT_EQ(s.cell(79, 1).cp437, 179);
    EXPECT_EQ(cells_text(s, 0, 2, 80),
              "\xB3 Editing file tamrk.inf" + std::string(55, ' ') + "\xB3");
    EXPECT_EQ(s.cell(0, 3).cp437, 192);
    EXPECT_EQ(s.cell(79, 3).cp437, 217);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 80; col += 13) EXPECT_TRUE(has_attr(s.cell(col, row), TITLE));

    // Clock: ends in column 77, column 78 blank.
    std::set<std::string> expected;
    for (time_t t = started; t <= seen + 1; ++t) expected.insert(clock_text(t));
    const std::string row1 = cells_text(s, 0, 1, 80);
    bool found = false;
    for (const std::string& text : expected)
        if (row1.substr(78 - text.size(), text.size()) == text) found = true;
    EXPECT_TRUE(found) << "row 1: [" << row1 << "]";
    EXPECT_EQ(s.cell(78, 1).ch, U' ');
    EXPECT_TRUE(has_attr(s.cell(77, 1), TITLE));

    // Background.
    for (int row = 4; row < 24; ++row) {
        for (int col : {0, 10, 28, 51, 60, 79}) {
            if (col >= 29 && col <= 50 && row >= 6 && row <= 18) continue;
            EXPECT_EQ(s.cell(col, row).cp437, 176) << col << "," << row;
            EXPECT_TRUE(has_attr(s.cell(col, row), BACKGROUND)) << col << "," << row;
        }
    }

    // Status row and description line.
    EXPECT_EQ(cells_text(s, 0, 24, 11), " F1 Help \xB3 ");
    EXPECT_TRUE(has_attr(s.cell(0, 24), NORMAL));
    EXPECT_TRUE(has_attr(s.cell(1, 24), HIGHLIGHT));
    EXPECT_TRUE(has_attr(s.cell(2, 24), HIGHLIGHT));
    EXPECT_TRUE(has_attr(s.cell(4, 24), NORMAL));
    EXPECT_EQ(cells_text(s, 11, 24, 52), "Change border, normal, highlighted, select bar text.");
    EXPECT_TRUE(has_attr(s.cell(11, 24), NORMAL));
}

TEST(Program, MainMenuGeometryFrameShadowAndBar) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();

    // Frame from column 29 to 49, rows 6 to 17.
    EXPECT_EQ(s.cell(29, 6).cp437, 218);
    EXPECT_EQ(s.cell(49, 6).cp437, 191);
    EXPECT_EQ(s.cell(29, 17).cp437, 192);
    EXPECT_EQ(s.cell(49, 17).cp437, 217);
    EXPECT_TRUE(has_attr(s.cell(29, 6), BORDER));
    for (int i = 0; i < 10; ++i) {
        const int row = 7 + i;
        if (main_menu_rows[i]) {
            EXPECT_EQ(cells_text(s, 30, row, 19), main_menu_rows[i]) << row;
        } else {
            EXPECT_EQ(s.cell(29, row).cp437, 195) << row;
            EXPECT_EQ(s.cell(30, row).cp437, 196) << row;
            EXPECT_EQ(s.cell(49, row).cp437, 180) << row;
        }
    }
    // The bar on the first row; hot keys highlighted on the others.
    for (int col = 30; col < 49; ++col) EXPECT_TRUE(has_attr(s.cell(col, 7), BAR_ON)) << col;
    EXPECT_TRUE(has_attr(s.cell(31, 8), HIGHLIGHT));
    EXPECT_TRUE(has_attr(s.cell(32, 8), NORMAL));
    // Shadow: attribute 8 over the background's characters.
    EXPECT_TRUE(has_attr(s.cell(50, 7), SHADOW));
    EXPECT_TRUE(has_attr(s.cell(50, 17), SHADOW));
    EXPECT_TRUE(has_attr(s.cell(31, 18), SHADOW));
    EXPECT_TRUE(has_attr(s.cell(50, 18), SHADOW));
    EXPECT_EQ(s.cell(50, 10).cp437, 176);
    EXPECT_TRUE(has_attr(s.cell(30, 18), BACKGROUND));
    EXPECT_TRUE(has_attr(s.cell(51, 10), BACKGROUND));

    // Space moves the bar down and the description follows; Esc in the main menu does
    // nothing.
    s.send(" ");
    ASSERT_TRUE(s.wait_for_text("Change local chat colors.")) << s.dump();
    EXPECT_TRUE(has_attr(s.cell(30, 8), BAR_ON));
    EXPECT_TRUE(has_attr(s.cell(11 + 7, 24), HIGHLIGHT)); // "local"
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_quiet(500));
    EXPECT_FALSE(s.exited());
    EXPECT_TRUE(has_attr(s.cell(30, 8), BAR_ON));
    EXPECT_TRUE(s.screen_contains(" Exit and abandon  "));

    // Up from the first row wraps to the last, About...
    s.send(keys::up);
    s.send(keys::up);
    ASSERT_TRUE(s.wait_for_text("Check version and compile date.")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(has_attr(s.cell(30, 16), BAR_ON));
    EXPECT_TRUE(has_attr(s.cell(31, 7), HIGHLIGHT)) << "the bar left the first row";
}

TEST(Program, AboutBoxShowsVersionAndBuildDate) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("a");
    ASSERT_TRUE(s.wait_for_text("V3.032")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_EQ(cells_text(s, 11, 16, 17), " Tamsetup V3.032 ") << s.dump();
    EXPECT_TRUE(has_attr(s.cell(12, 16), HIGHLIGHT));
    EXPECT_TRUE(has_attr(s.cell(26, 16), HIGHLIGHT));
    EXPECT_TRUE(has_attr(s.cell(27, 16), NORMAL));
    const std::string row17 = cells_text(s, 11, 17, 58);
    EXPECT_TRUE(std::regex_search(row17, std::regex(" on [A-Z][a-z]{2} [0-3][0-9] [0-9]{4} ")))
        << row17;
    EXPECT_FALSE(s.screen_contains("V0.000"));
    // Frame of the 58-cell box: columns 10 to 69.
    EXPECT_EQ(s.cell(10, 15).cp437, 218);
    EXPECT_EQ(s.cell(69, 15).cp437, 191);

    s.send("x"); // any key closes it
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("V3.032"); })) << s.dump();
    EXPECT_EQ(s.cell(20, 16).cp437, 176);
    EXPECT_TRUE(s.screen_contains(" About...          "));
}

TEST(Program, SubmenuOpensOnItsHotKeyAndEscLeavesIt) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("s");
    ASSERT_TRUE(s.wait_for_text(" Poll period : 5  sec ")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    // Session control: items from column 28, row 6; frame one cell outside.
    EXPECT_EQ(s.cell(27, 5).cp437, 218);
    EXPECT_EQ(s.cell(50, 5).cp437, 191);
    EXPECT_EQ(cells_text(s, 11, 24, 67),
              "Determines if chat time added back automatically to caller on exit.");
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    // Back in the main menu with the bar on Session control.
    EXPECT_TRUE(has_attr(s.cell(30, 9), BAR_ON));
    EXPECT_EQ(cells_text(s, 11, 24, 54), "Enable mouse, auto user time and lastuser adjust, etc.");
}

TEST(Program, MouseChoosesWhenTheFileSwitchesItOn) {
    TempDir dir;
    {
        PtySession first(tamsetup_binary(), {}, in_dir(dir));
        ASSERT_TRUE(main_screen_up(first)) << first.dump();
        first.send("q");
        ASSERT_TRUE(first.wait_exit()) << first.dump();
        EXPECT_FALSE(first.mode_ever_set(1000)) << "Mouse used is off in the defaults";
    }
    std::vector<char> settings = file_bytes(dir.file("tamrk.inf"));
    ASSERT_EQ(settings.size(), 396u);
    settings[130] = 0x20; // Mouse used
    write_file(dir.file("tamrk.inf"), settings);

    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    ASSERT_TRUE(s.mouse_reporting());
    s.click(35, 16); // " About...          "
    ASSERT_TRUE(s.wait_for_text("V3.032")) << s.dump();
    s.click(5, 5, 2); // a right click closes it
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("V3.032"); })) << s.dump();
    s.click(35, 14); // " Exit and abandon  "
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_FALSE(s.mouse_reporting());
    EXPECT_EQ(file_bytes(dir.file("tamrk.inf")), settings);
}

struct WarningCase {
    unsigned version;
    size_t size;
    const char* line;
};

TEST(Program, VersionWarnings) {
    const WarningCase cases[] = {
        {2599, 843, " This version of TAMRK.INF is less than 2.600.        "},
        {2600, 745, " This version of TAMRK.INF is less than 3.030.        "},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.version);
        TempDir dir;
        write_file(dir.file("tamrk.inf"), settings_of_version(c.version, c.size));
        PtySession s(tamsetup_binary(), {}, in_dir(dir));
        ASSERT_TRUE(s.wait_for_text(c.line)) << s.dump();
        ASSERT_TRUE(s.wait_quiet());
        EXPECT_FALSE(s.screen_contains(" Exit and abandon  ")) << "the menu comes after it";
        // The warning box: items from column 13, row 7.
        EXPECT_EQ(s.cell(12, 6).cp437, 218);
        EXPECT_EQ(s.cell(67, 6).cp437, 191);
        if (c.version < 2600) {                              // refused: the default colors
            EXPECT_TRUE(has_attr(s.cell(30, 8), HIGHLIGHT)); // TAMRK.INF
        }
        EXPECT_TRUE(s.screen_contains(" Press any key to continue."));
        s.send("x");
        ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ")) << s.dump();
        ASSERT_TRUE(s.wait_quiet());
        EXPECT_FALSE(s.screen_contains("This version of"));
        // The main menu is the top window: Esc leaves it open.
        s.send(keys::esc);
        ASSERT_TRUE(s.wait_quiet(500));
        EXPECT_TRUE(s.screen_contains(" Exit and abandon  "));
        s.send("e");
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 0);
    }
}

TEST(Program, QuitAndSaveWritesTheDefaultFile) {
    TempDir dir;
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_FALSE(s.alt_screen());
    const std::vector<char> saved = file_bytes(dir.file("tamrk.inf"));
    ASSERT_EQ(saved.size(), 396u);
    EXPECT_EQ(uint8_t(saved[0]) | uint8_t(saved[1]) << 8, 3032);
    EXPECT_EQ(std::string(&saved[330], 9), "Tamrk.Cpt");
}

TEST(Program, ExitAndAbandonLeavesTheFileByteForByte) {
    TempDir dir;
    const std::vector<char> original = settings_of_version(3032, 843);
    write_file(dir.file("tamrk.inf"), original);
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    // Change the poll period, then leave without saving.
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
    s.send("p");
    ASSERT_TRUE(s.wait_quiet());
    s.send("9");
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_quiet());
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_FALSE(s.alt_screen());
    EXPECT_EQ(file_bytes(dir.file("tamrk.inf")), original);
}

// A settings file that the program may read but not replace: read-only in a read-only
// directory. Permission bits do not stop root, so as root the program runs as nobody.
TEST(Program, FailedSaveSaysWhyAndKeepsTheFile) {
    TempDir dir;
    const std::string path = dir.file("tamrk.inf");
    std::vector<char> original = settings_of_version(3032, 843);
    original[130] |= 0x20; // Mouse used: the mouse must work on after the failed save
    write_file(path, original);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);

    if (const std::string why = why_not_unprivileged(tamsetup_binary()); !why.empty())
        GTEST_SKIP() << why << " (root can't be refused a write)";
    const std::vector<std::string> run = as_unprivileged(tamsetup_binary(), {"tamrk.inf"});
    PtySession s(run[0], {run.begin() + 1, run.end()}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(cells_text(s, 15, 2, 22), "tamrk.inf [read-only] ");
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("The settings were not saved:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   Permission denied")) << s.dump();
    EXPECT_TRUE(s.screen_contains(" Press any key to continue..."));
    EXPECT_FALSE(s.exited());
    EXPECT_EQ(file_bytes(path), original);

    ASSERT_TRUE(s.mouse_reporting());
    s.click(40, 16); // a click closes the message
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("not saved"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains(" Exit and abandon  "));
    EXPECT_FALSE(s.exited());
    // Still the main menu: the save can be tried again, or the program left.
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("The settings were not saved:")) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("not saved"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.mouse_reporting());
    s.click(35, 14); // on " Exit and abandon  "
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(file_bytes(path), original);
    chmod(dir.path().c_str(), 0755);
}

// Row 2 marks a file this user can't save to before anything is edited: an existing file
// by its own permission, a new one by its directory's. A writable file in a directory that
// can't take a new file is saved in place, so it is not marked.
TEST(Program, RowTwoMarksAFileThatCannotBeSaved) {
    if (const std::string why = why_not_unprivileged(tamsetup_binary()); !why.empty())
        GTEST_SKIP() << why << " (root may write every file)";
    const struct {
        mode_t file_mode; // 0: no file yet
        mode_t dir_mode;
        bool marked;
    } cases[] = {
        {0666, 0777, false}, {0666, 0555, false}, {0444, 0777, true},
        {0, 0777, false},    {0, 0555, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.file_mode) + " in " + std::to_string(c.dir_mode));
        TempDir dir;
        const std::string path = dir.file("tamrk.inf");
        if (c.file_mode) {
            write_file(path, settings_of_version(3032, 396));
            ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        }
        ASSERT_EQ(chmod(dir.path().c_str(), c.dir_mode), 0);
        const std::vector<std::string> run = as_unprivileged(tamsetup_binary(), {"tamrk.inf"});
        PtySession s(run[0], {run.begin() + 1, run.end()}, in_dir(dir));
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        std::string shown = c.marked ? "tamrk.inf [read-only]" : "tamrk.inf";
        shown.resize(64, ' ');
        EXPECT_EQ(cells_text(s, 0, 2, 80), "\xB3 Editing file " + shown + "\xB3");
        s.send("e");
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        chmod(dir.path().c_str(), 0755);
    }
}

struct CommandLineCase {
    std::vector<std::string> args; // "@" stands for the test's directory
    std::string shown;             // the name on row 2
    std::string saved;             // the file that "Quit and save" writes; empty: abandon
    std::vector<std::string> untouched;
};

std::string in_test_dir(const std::string& arg, const TempDir& dir) {
    return arg[0] == '@' ? dir.path() + arg.substr(1) : arg;
}

// The file edited for a table of command lines, seen on row 2 and in the file written. A
// name in the root directory is only shown, then left by "Exit and abandon".
TEST(Program, CommandLineRules) {
    const CommandLineCase cases[] = {
        {{"-x", "first.inf", "/y", "second.inf"},
         "second.inf",
         "second.inf",
         {"first.inf", "tamrk.inf"}},
        {{"/q", "-v"}, "tamrk.inf", "tamrk.inf", {}},
        {{"sub/rel.inf", "-x"}, "sub/rel.inf", "sub/rel.inf", {"tamrk.inf", "rel.inf"}},
        {{"-x", "@/sub/abs.inf", "/y"}, "@/sub/abs.inf", "sub/abs.inf", {"tamrk.inf", "abs.inf"}},
        {{"--", "-x.inf"}, "-x.inf", "-x.inf", {"tamrk.inf"}},
        {{"--", "--help"}, "--help", "--help", {"tamrk.inf"}},
        {{"/tamrk.inf"}, "tamrk.inf", "tamrk.inf", {}},
        {{"/./tamrk.inf"}, "/./tamrk.inf", "", {"tamrk.inf"}},
        {{"--", "/tamrk.inf"}, "/tamrk.inf", "", {"tamrk.inf"}},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.shown);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(in_test_dir(a, dir));
        PtySession s(tamsetup_binary(), args, in_dir(dir));
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        std::string shown = in_test_dir(c.shown, dir);
        // The root directory takes a new file from root alone.
        if (c.saved.empty() && access("/", W_OK) != 0) shown += " [read-only]";
        ASSERT_LE(shown.size(), 64u);
        shown.resize(64, ' ');
        EXPECT_EQ(cells_text(s, 0, 2, 80), "\xB3 Editing file " + shown + "\xB3");
        s.send(c.saved.empty() ? "e" : "q");
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 0);
        if (!c.saved.empty()) {
            EXPECT_EQ(file_bytes(dir.file(c.saved)).size(), 396u);
        }
        for (const std::string& name : c.untouched) EXPECT_FALSE(file_exists(dir.file(name)));
    }
}

// A name over 63 characters is edited and saved whole, and row 2 shows its end.
TEST(Program, LongNameIsUsedWhole) {
    TempDir dir;
    const std::string name = "settings-" + std::string(90, 'x') + ".inf";
    const std::string path = dir.file(name);
    PtySession s(tamsetup_binary(), {path}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(cells_text(s, 0, 2, 80),
              "\xB3 Editing file ..." + path.substr(path.size() - 61) + "\xB3");
    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(file_bytes(path).size(), 396u);
    EXPECT_FALSE(file_exists(path.substr(0, 63)));
    EXPECT_FALSE(file_exists(dir.file("tamrk.inf")));
}

// A file that exists but can't be read: a warning with the reason at start, the defaults,
// and "Quit and save" writes over it only after one more answer.
TEST(Program, UnreadableFileIsWarnedOfAndWrittenOnlyOnAnswer) {
    for (const char* answer : {"b", "w"}) {
        SCOPED_TRACE(answer);
        TempDir dir;
        const std::string path = dir.file("tamrk.inf");
        const std::vector<char> original = settings_of_version(3032, 843);
        write_file(path, original);
        ASSERT_EQ(chmod(path.c_str(), 0200), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        if (const std::string why = why_not_unprivileged(tamsetup_binary()); !why.empty())
            GTEST_SKIP() << why;
        const std::vector<std::string> run = as_unprivileged(tamsetup_binary(), {"tamrk.inf"});

        PtySession s(run[0], {run.begin() + 1, run.end()}, in_dir(dir));
        ASSERT_TRUE(s.wait_for_text(" This TAMRK.INF exists but can't be read:")) << s.dump();
        ASSERT_TRUE(s.wait_quiet());
        EXPECT_TRUE(s.screen_contains("   tamrk.inf ")) << s.dump();
        EXPECT_TRUE(s.screen_contains("   Permission denied ")) << s.dump();
        EXPECT_FALSE(s.screen_contains(" Exit and abandon  ")) << "the menu comes after it";
        s.send("x");
        ASSERT_TRUE(main_screen_up(s)) << s.dump();
        s.send("q");
        ASSERT_TRUE(s.wait_for_text(" Back to the menu, changes kept ")) << s.dump();
        ASSERT_TRUE(s.wait_quiet());
        EXPECT_TRUE(s.screen_contains(" Write over the file "));
        s.send(answer);
        if (answer[0] == 'b') {
            ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Back to the menu"); }))
                << s.dump();
            ASSERT_TRUE(s.wait_quiet());
            EXPECT_FALSE(s.exited());
            chmod(path.c_str(), 0600);
            EXPECT_EQ(file_bytes(path), original);
            chmod(path.c_str(), 0200);
            s.send("e");
        }
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0200u) << "the access stays as it was";
        EXPECT_EQ(st.st_size, answer[0] == 'w' ? 396 : 843);
        chmod(dir.path().c_str(), 0755);
    }
}

// Root in a world-writable sticky directory where another user has made the settings
// name a link to a root-only file: a warning at start, nothing of that file is read, and
// "Quit and save" writes nothing through the link. The link is made by nobody through
// setpriv.
TEST(Program, OthersLinkInAStickyDirectoryIsNeverFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user to make the link";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    TempDir dir;
    const std::string secret = dir.file("secret");
    std::vector<char> secret_bytes = settings_of_version(3032, 843);
    secret_bytes[130] = 0x20; // Mouse used: would switch the mouse on if it were read
    write_file(secret, secret_bytes);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    const std::string command = "cd '" + dir.path() +
                                "' && /usr/bin/setpriv --reuid=65534 --regid=65534 "
                                "--clear-groups -- ln -s secret tamrk.inf";
    ASSERT_EQ(std::system(command.c_str()), 0);

    PtySession s(tamsetup_binary(), {"tamrk.inf"}, in_dir(dir));
    ASSERT_TRUE(s.wait_for_text(" The way to TAMRK.INF has a link another user made:")) << s.dump();
    EXPECT_TRUE(s.screen_contains("   tamrk.inf is nobody's link")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send("x");
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_FALSE(s.mouse_reporting()) << "the target was read";
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("The settings were not saved:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   a symbolic link that another user could have made"))
        << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("not saved"); })) << s.dump();
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(file_bytes(secret), secret_bytes);
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("tamrk.inf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    chmod(dir.path().c_str(), 0755);
}

} // namespace
