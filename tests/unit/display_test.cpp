// The display environment on the headless terminal: the adapter the terminal stands for,
// the two default color sets, and release_time, the one place where the program sleeps.
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "settings/working_vars.h"
#include "shell/display.h"
#include "terminal/key_codes.h"
#include "test_support.h"

namespace {

// MONO and COLOR fill these fields by position. The types are all the same, so two fields that
// change places still compile, and the values are then checked against the wrong color variables.
struct ColorSet {
    uint16_t bar_on, bar_off, highlight, normal, reserved_a, border, reserved_b, label, info,
        mtasker, sysop, caller;
};

constexpr ColorSet MONO = {0x70, 0x70, 0x0F, 0x07, 0x00, 0x07, 0x07, 0x70, 0x70, 0x70, 0x0F, 0x0F};
constexpr ColorSet COLOR = {0x0F, 0x07, 0x3F, 0x30, 0x03, 0x30, 0x30, 0x6E, 0x6F, 0x6A, 0x1F, 0x1B};

// The first group of numbers, colors and rows, goes into the terminal; mode, vga, screen_rows and
// set are what init_display must make of them.
struct DisplayCase {
    const char* name;
    int colors, rows;
    int mode, vga, screen_rows;
    const ColorSet* set;
};

class Display : public ::testing::TestWithParam<DisplayCase> {
  protected:
    HeadlessTerminal term;
    // The global pointer refers to term, a member of the fixture. googletest calls TearDown before
    // it destroys the fixture, so the pointer is cleared while term still exists.
    void TearDown() override { terminal = nullptr; }
};

TEST_P(Display, TerminalChoosesAdapterAndColorSet) {
    const DisplayCase& c = GetParam();
    term.colors = c.colors;
    term.rows = c.rows;
    terminal = &term;
    reserved_color_c = 0x55; // gets no default: left alone
    init_display();
    EXPECT_EQ(detect_adapter(), c.mode);
    EXPECT_EQ(vga_present, c.vga);
    EXPECT_EQ(ega_present, 0);
    EXPECT_EQ(screen_rows, c.screen_rows);
    EXPECT_EQ(desqview_present, 0);
    EXPECT_EQ(windows_present, 0);
    const ColorSet& s = *c.set;
    EXPECT_EQ(bar_on_color, s.bar_on);
    EXPECT_EQ(bar_off_color, s.bar_off);
    EXPECT_EQ(highlight_color, s.highlight);
    EXPECT_EQ(normal_color, s.normal);
    EXPECT_EQ(reserved_color_a, s.reserved_a);
    EXPECT_EQ(border_color, s.border);
    EXPECT_EQ(reserved_color_b, s.reserved_b);
    EXPECT_EQ(label_color, s.label);
    EXPECT_EQ(info_color, s.info);
    EXPECT_EQ(mtasker_color, s.mtasker);
    EXPECT_EQ(default_sysop_text_color, s.sysop);
    EXPECT_EQ(default_caller_text_color, s.caller);
    EXPECT_EQ(reserved_color_c, 0x55);
}

// The name of a case becomes part of the test's name, so it must be unique and keep to letters,
// digits and underscores. Only zero colors gives mode 7 and MONO: 8 colors do as well as 256 for
// mode 3. The number of rows comes through unchanged in either mode.
INSTANTIATE_TEST_SUITE_P(Shell, Display,
                         ::testing::Values(DisplayCase{"color_256", 256, 25, 3, 1, 25, &COLOR},
                                           DisplayCase{"color_8", 8, 25, 3, 1, 25, &COLOR},
                                           DisplayCase{"color_50_rows", 16, 50, 3, 1, 50, &COLOR},
                                           DisplayCase{"monochrome", 0, 25, 7, 0, 25, &MONO},
                                           DisplayCase{"monochrome_43_rows", 0, 43, 7, 0, 43,
                                                       &MONO}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplaySets, SetDefaultColorsByMode) {
    for (int mode : {2, 3, 7}) {
        set_default_colors(mode);
        EXPECT_EQ(normal_color, mode == 7 ? 0x07 : 0x30) << mode;
        EXPECT_EQ(bar_on_color, mode == 7 ? 0x70 : 0x0F) << mode;
    }
}

// The clock as the shell installs it: due at the start of every minute.
int clock_draws;
void clock_hook() {
    ++clock_draws;
}
// The division drops the seconds, and the added 1 makes the result later than now in every case:
// second 125 gives 180, and second 120 gives 180 too, not 120. A hook that runs exactly on the
// minute is therefore not due again at once.
int64_t clock_due() {
    return (wall_seconds() / 60 + 1) * 60;
}

class ReleaseTime : public HeadlessTest {
  protected:
    // Both hooks are globals and would otherwise go on calling clock_hook in the tests that
    // follow.
    void TearDown() override {
        idle_hook = nullptr;
        idle_hook_due = nullptr;
        HeadlessTest::TearDown();
    }
    // ScriptEnded becomes -1, so a wait that finds no key fails the caller's comparison with 0
    // instead of leaving the test by an exception.
    int wait() {
        try {
            return wait_for_input();
        } catch (ScriptEnded&) {
            return -1;
        }
    }
};

TEST_F(ReleaseTime, SleepsOncePerMinuteWithTheClock) {
    idle_hook = clock_hook;
    idle_hook_due = clock_due;
    clock_draws = 0;
    // Counted from the whole minute, the wait begins at second 1 and the key comes at second 601.
    // The minutes at 60, 120 and so on to 600 end ten sleeps, and the last second before the key
    // is the eleventh.
    term.clock_ms = (term.clock_ms / 60000) * 60000 + 1000; // a second past a minute
    term.advance(10 * 60 * 1000);                           // ten idle minutes
    term.key(KEY_CODE_ENTER);
    EXPECT_EQ(wait(), 0);
    // One wait per minute that passes, and the one that brings the key.
    EXPECT_EQ(term.waits, 11);
    EXPECT_EQ(clock_draws, 11);
    EXPECT_EQ(term.presents, term.waits); // the screen is presented before each sleep
}

TEST_F(ReleaseTime, SleepsUntilInputWithNothingDue) {
    // No hook is installed here, so no minute cuts the three hours into pieces and one sleep lasts
    // until the key.
    term.advance(3 * 3600 * 1000);
    term.key(KEY_CODE_ESC);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(term.waits, 1);
}

TEST_F(ReleaseTime, BlankerDeadlineAndClockTogether) {
    idle_hook = clock_hook;
    idle_hook_due = clock_due;
    blank_minutes = 2;
    blank_countdown = 120;
    // The start is second 30 of a minute and the key comes 90 seconds later, at second 120. The
    // minutes fall at 60 and 120, while a countdown of 120 seconds would run out only at 150.
    term.clock_ms = (term.clock_ms / 60000) * 60000 + 30000;
    term.advance(90 * 1000);
    term.key(KEY_CODE_ENTER);
    EXPECT_EQ(wait(), 0);
    // Minute boundary, next minute boundary... nothing more: the blank is not due yet.
    EXPECT_LE(term.waits, 3);
}

TEST_F(ReleaseTime, TheHookRunsOnlyWhileEnabled) {
    idle_hook = clock_hook;
    clock_draws = 0;
    term.key(KEY_CODE_ENTER);
    term.key(KEY_CODE_ENTER);
    idle_hook_enabled = 0;
    release_time();
    EXPECT_EQ(clock_draws, 0);
    // The flag is a global that this fixture's TearDown does not put back, so the 1 also undoes
    // the 0 set above.
    idle_hook_enabled = 1;
    release_time();
    EXPECT_EQ(clock_draws, 1);
}

} // namespace
