// The main screen's cells and colors, the clock's text and placement, and the start of
// the mouse and the version warnings.
#include "editors/session_control.h"
#include "input/idle_wait.h"
#include "input/mouse.h"
#include "menus/run_window.h"
#include "settings/working_vars.h"
#include "shell/main_screen.h"
#include "shell/menu_tree.h"
#include "shell/message_rows.h"
#include "test_support.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr uint8_t TITLE = 0x31;
constexpr uint8_t BACKGROUND = 0x13;

class MainScreen : public HeadlessTest {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        HeadlessTest::SetUp();
    }
    // Runs the main screen until the script runs out (the main menu then waits).
    void run_until_idle() {
        try {
            run_main_screen();
            FAIL() << "the main screen returned";
        } catch (const ScriptEnded&) {
        }
    }
    void set_time(int64_t seconds) { term.clock_ms = seconds * 1000; }
};

bool inside_main_menu(int col, int row) {
    // The main menu with frame and shadow: columns 29 to 50, rows 6 to 18.
    return col >= 29 && col <= 50 && row >= 6 && row <= 18;
}

TEST_F(MainScreen, TitleBoxBackgroundAndStatusRow) {
    std::strcpy(settings_path, "tamrk.inf");
    run_until_idle();

    EXPECT_EQ(screen_row(0), "\xDA" + std::string(78, '\xC4') + "\xBF");
    EXPECT_EQ(screen_text(0, 1, 22), "\xB3 Tamrik Configuration");
    EXPECT_EQ(cell_char(79, 1), 0xB3);
    EXPECT_EQ(cell_char(78, 1), ' ');
    EXPECT_EQ(screen_row(2), "\xB3 Editing file tamrk.inf" + std::string(55, ' ') + "\xB3");
    EXPECT_EQ(screen_row(3), "\xC0" + std::string(78, '\xC4') + "\xD9");
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 80; ++col)
            EXPECT_EQ(cell_attr(col, row), TITLE) << col << "," << row;

    for (int row = 4; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
            if (inside_main_menu(col, row)) continue;
            EXPECT_EQ(cell_char(col, row), 0xB0) << col << "," << row;
            EXPECT_EQ(cell_attr(col, row), BACKGROUND) << col << "," << row;
        }
    }

    EXPECT_EQ(screen_text(0, 24, 11), " F1 Help \xB3 ");
    EXPECT_EQ(cell_attr(0, 24), normal_color);
    EXPECT_EQ(cell_attr(1, 24), highlight_color);
    EXPECT_EQ(cell_attr(2, 24), highlight_color);
    for (int col = 3; col <= 10; ++col) EXPECT_EQ(cell_attr(col, 24), normal_color) << col;
    // The description line shows the row under the bar: the first of the main menu.
    EXPECT_EQ(screen_text(11, 24, 52), "Change border, normal, highlighted, select bar text.");
}

TEST_F(MainScreen, LongestPathFillsTheRowUpToColumn77) {
    std::string path(63, 'p');
    std::strcpy(settings_path, path.c_str());
    run_until_idle();
    EXPECT_EQ(screen_text(15, 2, 63), path);
    EXPECT_EQ(cell_char(77, 2), 'p');
    EXPECT_EQ(cell_char(78, 2), ' ');
    EXPECT_EQ(cell_char(79, 2), 0xB3);
}

TEST(NameTail, ALongerNameKeepsItsEndAfterAMark) {
    const std::string name64 = "/srv/bbs/" + std::string(51, 'n') + ".inf";
    const std::string name65 = "/" + name64;
    const std::string name200 = "/srv/" + std::string(190, 'd') + "/tamrk.inf";
    const struct {
        std::string name;
        int cells;
        std::string shown;
    } cases[] = {
        {"tamrk.inf", 64, "tamrk.inf"},
        {"", 64, ""},
        {name64, 64, name64},
        {name65, 64, "..." + name65.substr(4)},
        {name200, 64, "..." + name200.substr(name200.size() - 61)},
        {"abcdef", 5, "...ef"},
        {"abcd", 3, "..."},
        {"abcd", 2, ".."},
    };
    for (const auto& c : cases) {
        const std::string shown = name_tail(c.name, c.cells);
        EXPECT_EQ(shown, c.shown) << c.name << " in " << c.cells;
        EXPECT_LE(int(shown.size()), c.cells);
    }
}

TEST_F(MainScreen, NameLongerThanItsRowIsShownShortenedFromTheLeft) {
    const std::string path = "/srv/bbs/" + std::string(80, 'd') + "/settings/tamrk.inf";
    std::strcpy(settings_path, path.c_str());
    run_until_idle();
    EXPECT_EQ(screen_row(2), "\xB3 Editing file ..." + path.substr(path.size() - 61) + "\xB3");
    EXPECT_STREQ(settings_path, path.c_str()) << "the stored name is whole";
}

// A file that can't be saved is marked after its name; a long name gives up cells to the
// mark, so that the mark is never cut.
struct MarkCase {
    std::string path;
    std::string shown; // the 64 cells of the name
};

class ReadOnlyMark : public MainScreen, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ReadOnlyMark, FollowsTheName) {
    std::strcpy(settings_path, GetParam().path.c_str());
    settings_read_only = true;
    run_until_idle();
    EXPECT_EQ(screen_row(2), "\xB3 Editing file " + GetParam().shown + "\xB3");
    EXPECT_STREQ(settings_path, GetParam().path.c_str());
}

const std::string long_path = "/srv/" + std::string(70, 'd') + "/tamrk.inf";
INSTANTIATE_TEST_SUITE_P(
    Names, ReadOnlyMark,
    ::testing::Values(MarkCase{"tamrk.inf", "tamrk.inf [read-only]" + std::string(43, ' ')},
                      MarkCase{std::string(52, 'p'), std::string(52, 'p') + " [read-only]"},
                      MarkCase{std::string(53, 'p'), "..." + std::string(49, 'p') + " [read-only]"},
                      MarkCase{long_path,
                               "..." + long_path.substr(long_path.size() - 49) + " [read-only]"}));

// A file another program changed is marked after the name too, after [read-only] when
// both show; redrawn alone, row 2 is what a whole drawing gives.
struct ChangedMarkCase {
    std::string path;
    bool read_only;
    std::string shown; // the 64 cells of the name
};

class ChangedMark : public MainScreen, public ::testing::WithParamInterface<ChangedMarkCase> {};

TEST_P(ChangedMark, FollowsTheNameAndTheReadOnlyMark) {
    std::strcpy(settings_path, GetParam().path.c_str());
    settings_read_only = GetParam().read_only;
    run_until_idle();
    const std::string unmarked = screen_row(2);
    settings_changed_on_disk = true;
    redraw_name_row();
    EXPECT_EQ(screen_row(2), "\xB3 Editing file " + GetParam().shown + "\xB3");
    settings_changed_on_disk = false;
    redraw_name_row();
    EXPECT_EQ(screen_row(2), unmarked);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChangedMark,
    ::testing::Values(
        ChangedMarkCase{"tamrk.inf", false, "tamrk.inf [changed on disk]" + std::string(37, ' ')},
        ChangedMarkCase{"tamrk.inf", true,
                        "tamrk.inf [read-only] [changed on disk]" + std::string(25, ' ')},
        ChangedMarkCase{std::string(46, 'p'), false, std::string(46, 'p') + " [changed on disk]"},
        ChangedMarkCase{long_path, true,
                        "..." + long_path.substr(long_path.size() - 31) +
                            " [read-only] [changed on disk]"}));

TEST_F(MainScreen, MainMenuBecomesTheTopWindow) {
    run_until_idle();
    EXPECT_EQ(top_window, &main_menu);
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(main_menu.width, 19);
    EXPECT_EQ(screen_text(30, 7, 19), " Menu colors...    ");
}

struct ClockCase {
    int64_t seconds;
    const char* text;
};

const ClockCase clock_cases[] = {
    // Shortest first: a shorter text after a longer one would blank the difference.
    {2208988800, "Sunday, January 1, 2040  12:00 am"}, // past 2038, where 32-bit time wraps
    {946684800, "Saturday, January 1, 2000  12:00 am"},
    {1699920300, "Tuesday, November 14, 2023  12:05 am"},
    {1699963200, "Tuesday, November 14, 2023  12:00 pm"},
    {1700006340, "Tuesday, November 14, 2023  11:59 pm"},
    {1790773140, "Wednesday, September 30, 2026  12:59 pm"}, // the longest text, 39 cells
};

TEST_F(MainScreen, ClockTextEndsInColumn77) {
    for (const ClockCase& c : clock_cases) {
        std::memset(screen_buffer, 0, sizeof screen_buffer);
        clock_next_update = 0;
        set_time(c.seconds);
        show_clock();
        const int length = int(std::strlen(c.text));
        EXPECT_EQ(screen_text(78 - length, 1, length), c.text);
        for (int col = 78 - length; col <= 77; ++col) EXPECT_EQ(cell_attr(col, 1), TITLE);
        EXPECT_EQ(cell_char(78 - length - 1, 1), 0) << "nothing written left of the text";
        EXPECT_EQ(cell_char(78, 1), 0) << "nothing written right of the text";
    }
}

TEST_F(MainScreen, ClockRedrawsAtTheStartOfEachMinute) {
    set_time(1790769630); // 12:00:30 pm
    show_clock();
    EXPECT_EQ(clock_next_update, 1790769660);
    EXPECT_EQ(clock_due(), 1790769660);

    set_time(1790769659); // 12:00:59
    show_clock();
    EXPECT_EQ(screen_text(70, 1, 8), "12:00 pm");

    set_time(1790769660);
    show_clock();
    EXPECT_EQ(screen_text(70, 1, 8), "12:01 pm");
    EXPECT_EQ(clock_next_update, 1790769720);
}

// The clock on the idle pump, on the twin's time: one wake a minute, each at the minute's
// start; after a suspend and after the time is set back, the right minute at once.
TEST_F(MainScreen, ClockShowsTheCurrentMinuteThroughTheIdlePump) {
    idle_hook = show_clock;
    idle_hook_due = clock_due;
    set_time(1790769659); // 12:00:59 pm
    show_clock();
    EXPECT_EQ(screen_text(70, 1, 8), "12:00 pm");

    term.advance(1000);
    release_time();
    EXPECT_EQ(term.clock_ms, 1790769660000);
    EXPECT_EQ(screen_text(70, 1, 8), "12:01 pm");

    term.advance(180000); // three minutes with no key: three wakes, one at each minute
    const int waits = term.waits;
    for (const char* shown : {"12:02 pm", "12:03 pm", "12:04 pm"}) {
        release_time();
        EXPECT_EQ(term.clock_ms % 60000, 0);
        EXPECT_EQ(screen_text(70, 1, 8), shown);
    }
    EXPECT_EQ(term.waits, waits + 3);

    term.advance(30000);
    term.jump(2 * 3600 * 1000); // suspended for two hours
    release_time();
    EXPECT_EQ(screen_text(70, 1, 8), " 2:04 pm");

    term.jump(-3 * 3600 * 1000); // the time set back three hours
    release_time();
    EXPECT_EQ(screen_text(70, 1, 8), "11:04 am");
    EXPECT_EQ(clock_due(), 1790769660 + 4 * 60 - 3600); // 11:05:00
    idle_hook = nullptr;
    idle_hook_due = nullptr;
}

// Past January 2038 the seconds no longer fit the clock's 32-bit counter, which then
// counts on from its most negative value; the redraw is still due in the coming minute
// (the idle wait sleeps until then), never in the past, which would wake it without end.
TEST_F(MainScreen, ClockIsDueInTheComingMinuteAfter2038) {
    for (int64_t start : {int64_t(2208988800), int64_t(INT32_MAX) - 30}) { // 2040; the turn
        SCOPED_TRACE(start);
        clock_next_update = 0;
        set_time(start);
        show_clock();
        for (int64_t now = start; now <= start + 200; now += 10) {
            set_time(now);
            show_clock();
            EXPECT_GT(clock_due(), now);
            EXPECT_LE(clock_due(), now + 60);
        }
    }
    // Drawn at start and again a minute on.
    clock_next_update = 0;
    set_time(2208988800);
    show_clock();
    EXPECT_EQ(screen_text(78 - 33, 1, 33), "Sunday, January 1, 2040  12:00 am");
    set_time(2208988800 + 60);
    show_clock();
    EXPECT_EQ(screen_text(78 - 33, 1, 33), "Sunday, January 1, 2040  12:01 am");
}

TEST_F(MainScreen, ShorterClockTextBlanksTheOldCells) {
    fill_char_row(0, 1, 80, TITLE, ' ');
    set_time(1790812770); // Wednesday, September 30, 2026  11:59 pm
    show_clock();
    ASSERT_EQ(screen_text(39, 1, 39), "Wednesday, September 30, 2026  11:59 pm");
    put_cell(38, 1, 0x07, 'X'); // a cell the clock never covered stays as it is

    set_time(1790812831); // Thursday, October 1, 2026  12:00 am
    show_clock();
    const std::string shown = "Thursday, October 1, 2026  12:00 am";
    EXPECT_EQ(screen_text(78 - int(shown.size()), 1, int(shown.size())), shown);
    for (int col = 39; col < 78 - int(shown.size()); ++col) {
        EXPECT_EQ(cell_char(col, 1), ' ') << col;
        EXPECT_EQ(cell_attr(col, 1), TITLE) << col;
    }
    EXPECT_EQ(cell_char(38, 1), 'X');
    EXPECT_EQ(cell_attr(38, 1), 0x07);
}

TEST_F(MainScreen, MouseSwitchOffLeavesTheDriverAlone) {
    session_flags = 0;
    run_until_idle();
    EXPECT_EQ(mouse_active, 0);
    EXPECT_FALSE(mouse_reporting_wanted());
}

TEST_F(MainScreen, MouseSwitchOnStartsTheDriverAndShowsThePointer) {
    session_flags = SF_MOUSE;
    run_until_idle();
    EXPECT_NE(mouse_active, 0);
    EXPECT_EQ(mouse_pointer_level, 0);
    EXPECT_TRUE(mouse_reporting_wanted());
}

TEST_F(MainScreen, MouseSwitchOnWithoutAMouseLeavesItOff) {
    term.mouse_capable = false;
    session_flags = SF_MOUSE;
    run_until_idle();
    EXPECT_EQ(mouse_active, 0);
}

TEST_F(MainScreen, ExitAndAbandonResetsAnActiveMouse) {
    session_flags = SF_MOUSE;
    term.type("e");
    run_main_screen();
    EXPECT_EQ(main_menu.is_open, 0);
    EXPECT_EQ(mouse_pointer_level, -1); // the reset hides the pointer
}

struct WarningCase {
    int kind;
    Window* box;
    const char* second_row;
};

const WarningCase warning_cases[] = {
    {1, &old_file_warning, " This version of TAMRK.INF is less than 2.600.        "},
    {2, &ring_reset_warning, " This version of TAMRK.INF is less than 3.030.        "},
};

TEST_F(MainScreen, VersionWarningComesFirstThenTheMainMenu) {
    for (const WarningCase& c : warning_cases) {
        SCOPED_TRACE(c.kind);
        version_warning = c.kind;
        top_window = nullptr;
        run_until_idle(); // waits in the warning box
        EXPECT_EQ(c.box->is_open, 1);
        EXPECT_EQ(main_menu.is_open, 0);
        EXPECT_EQ(screen_text(13, 8, 54), c.second_row);
        EXPECT_EQ(cell_attr(30, 8), highlight_color); // "TAMRK.INF"
        close_window(c.box);                          // end the run that the test stopped
    }
}

TEST_F(MainScreen, KeyClosesTheWarningAndTheMainMenuIsTop) {
    version_warning = 1;
    term.type("x");
    run_until_idle();
    EXPECT_EQ(old_file_warning.is_open, 0);
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(top_window, &main_menu);
}

TEST_F(MainScreen, NoWarningForKindZero) {
    show_version_warning(0);
    show_version_warning(3);
    EXPECT_EQ(old_file_warning.is_open, 0);
    EXPECT_EQ(ring_reset_warning.is_open, 0);
}

} // namespace
