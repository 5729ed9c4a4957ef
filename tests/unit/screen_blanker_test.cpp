// The screen blanker on the headless terminal: after blank_minutes without a key the
// screen goes blank until a key, which is swallowed with any typed behind it.
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/screen_blanker.h"
#include "settings/working_vars.h"
#include "shell/display.h"
#include "terminal/key_codes.h"
#include "test_support.h"

#include <cstring>
#include <vector>

namespace {

// The headless terminal, also noting whether each presentation showed a blank screen.
struct RecordingTerminal : HeadlessTerminal {
    std::vector<bool> blank_frames;
    std::vector<int64_t> blank_times; // the clock at each presentation
    void present(const uint8_t* cells, int col, int row, CursorShape shape) override {
        HeadlessTerminal::present(cells, col, row, shape);
        blank_times.push_back(clock_ms);
        bool blank = true;
        for (int i = 0; i < SCREEN_CELLS; ++i)
            blank = blank && cells[i * 2] == ' ' && cells[i * 2 + 1] == 0x07;
        blank_frames.push_back(blank);
    }
    bool ever_blank() const {
        for (bool b : blank_frames)
            if (b) return true;
        return false;
    }
};

class Blanker : public ::testing::Test {
  protected:
    RecordingTerminal term;
    std::vector<uint8_t> before;
    void SetUp() override {
        terminal = &term;
        init_display();
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        mouse_call(1);
        for (int i = 0; i < SCREEN_CELLS; ++i) {
            screen_buffer[i * 2] = uint8_t('a' + i % 26);
            screen_buffer[i * 2 + 1] = uint8_t(0x1E);
        }
        set_cursor_pos(33, 11);
        before.assign(screen_buffer, screen_buffer + SCREEN_BYTES);
    }
    void TearDown() override { terminal = nullptr; }
    // As loading the settings file leaves them.
    void load(int16_t minutes) {
        blank_minutes = minutes;
        blank_countdown = int32_t(minutes) * 60;
    }
    // Runs wait_for_input until it answers or the script runs out (-1).
    int wait() {
        try {
            return wait_for_input();
        } catch (ScriptEnded&) {
            return -1;
        }
    }
    bool screen_as_before() const {
        return std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) == 0;
    }
};

TEST_F(Blanker, BlanksAfterTheIdleMinutesAndSwallowsTheKeys) {
    load(5);
    term.advance(5 * 60 * 1000 + 500);
    term.keys({ascii_key_code('a'), ascii_key_code('b'), KEY_CODE_ENTER});
    term.key(ascii_key_code('z'));
    // The keys that ended the blank reach nobody; the next one does.
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('z')));
    EXPECT_EQ(read_key(1), 0);
    EXPECT_TRUE(term.ever_blank());
    EXPECT_FALSE(term.blank_frames.back());
    EXPECT_TRUE(screen_as_before());
    EXPECT_EQ(cursor_col, 33);
    EXPECT_EQ(cursor_row, 11);
    EXPECT_EQ(blank_countdown, 300);
    EXPECT_EQ(idle_hook_enabled, 1);
    EXPECT_EQ(mouse_pointer_level, 0); // the pointer is shown again, as before
}

TEST_F(Blanker, TheBlankScreenIsLightGreyBlanksWithTheCursorHome) {
    load(1);
    term.advance(61 * 1000);
    // The script ends during the blank: the test sees the blank screen as it stands.
    EXPECT_EQ(wait(), -1);
    EXPECT_TRUE(term.blank_frames.back());
    EXPECT_EQ(term.shown_cursor_col, 0);
    EXPECT_EQ(term.shown_cursor_row, 0);
    EXPECT_EQ(idle_hook_enabled, 0);
}

TEST_F(Blanker, NotBeforeTheMinutesHavePassed) {
    load(5);
    term.advance(5 * 60 * 1000 - 2000);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
}

TEST_F(Blanker, AKeyStartsTheCountdownAgain) {
    load(5);
    term.advance(4 * 60 * 1000);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
    EXPECT_EQ(blank_countdown, 300);
    // Four more minutes: eight since the start, but only four since the key.
    term.advance(4 * 60 * 1000);
    term.key(ascii_key_code('b'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('b')));
}

// Mended: clicks made on the blank screen are dropped with the keys, so that they hit
// nothing that was hidden under it.
TEST_F(Blanker, ClicksNeitherDelayNorEndTheBlank) {
    load(1);
    term.advance(30 * 1000);
    term.click(5, 5, 0); // a click is no activity
    term.advance(31 * 1000);
    term.click(6, 6, 0); // on the blank screen: does nothing
    term.click(7, 7, 1);
    term.key(ascii_key_code('z'));
    term.key(ascii_key_code('y'));
    EXPECT_EQ(wait(), 1); // the click made before the blank
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('y')));
    EXPECT_TRUE(term.ever_blank());
    EXPECT_TRUE(screen_as_before());
    EXPECT_EQ(mouse_pressed(1), 0);
    EXPECT_EQ(mouse_pressed(2), 0);
}

TEST_F(Blanker, TheClockDoesNotRunWhileBlank) {
    static RecordingTerminal* recording;
    static bool drawn_on_blank;
    recording = &term;
    drawn_on_blank = false;
    idle_hook = [] {
        if (!recording->blank_frames.empty() && recording->blank_frames.back())
            drawn_on_blank = true;
    };
    load(1);
    term.advance(61 * 1000);
    term.advance(10 * 60 * 1000); // a long blank
    term.key(ascii_key_code('q'));
    term.key(ascii_key_code('r'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
    EXPECT_FALSE(drawn_on_blank);
}

// Mended: a blank time of 0 or below never blanks, whatever the countdown holds.
class NeverBlanks : public Blanker, public ::testing::WithParamInterface<int16_t> {};

TEST_P(NeverBlanks, WithBlankMinutes) {
    blank_minutes = GetParam();
    blank_countdown = 0;
    term.advance(3 * 3600 * 1000);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
    EXPECT_EQ(blanker_due(), -1);
    EXPECT_EQ(blank_minutes, GetParam()); // the setting itself stays as typed
}

INSTANTIATE_TEST_SUITE_P(Input, NeverBlanks, ::testing::Values(0, -5, -1, INT16_MIN));

// Mended: the countdown is not a 16-bit product, so a long blank time is a long wait.
class LongBlankTime : public Blanker, public ::testing::WithParamInterface<int16_t> {};

TEST_P(LongBlankTime, WaitsTheWholeTime) {
    const int16_t minutes = GetParam();
    load(minutes);
    EXPECT_EQ(blank_countdown, int32_t(minutes) * 60);
    term.advance(int64_t(minutes) * 60 * 1000 - 5000);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
    EXPECT_EQ(blank_countdown, int32_t(minutes) * 60);
    term.advance(int64_t(minutes) * 60 * 1000 + 5000);
    term.key(ascii_key_code('b'));
    term.key(ascii_key_code('c'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('c')));
}

INSTANTIATE_TEST_SUITE_P(Input, LongBlankTime, ::testing::Values(546, 600, 1092, 32767));

// Mended: changing the blank time (as the session menu does, with keys that restarted
// the countdown from the old value 0) starts the countdown from the new value instead of
// blanking at the next idle pass.
TEST_F(Blanker, ChangedBlankTimeStartsTheCountdownAfresh) {
    load(0);
    push_key(ascii_key_code('5'));
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('5'))); // countdown 0 x 60
    EXPECT_EQ(blank_countdown, 0);
    blank_minutes = 5; // the field's new value is stored
    term.advance(60 * 1000);
    term.key(ascii_key_code('x'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('x')));
    // Five minutes later it does blank.
    term.advance(5 * 60 * 1000 + 1000);
    term.key(ascii_key_code('y'));
    term.key(ascii_key_code('z'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
}

TEST_F(Blanker, ShorterBlankTimeCountsFromTheChange) {
    load(30);
    term.advance(10 * 60 * 1000);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    read_key(0);
    blank_minutes = 2;
    term.advance(60 * 1000);
    term.key(ascii_key_code('b'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    read_key(0);
    term.advance(2 * 60 * 1000 + 1000);
    term.key(ascii_key_code('c'));
    term.key(ascii_key_code('d'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
}

TEST_F(Blanker, ClockSetBackNeitherBlanksEarlyNorDelaysTheBlank) {
    load(5);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
    term.clock_ms -= 3600 * 1000; // the system clock is set back an hour
    term.advance(4 * 60 * 1000);
    term.key(ascii_key_code('b'));
    EXPECT_EQ(wait(), 0);
    EXPECT_FALSE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('b')));
    term.advance(5 * 60 * 1000 + 1000);
    term.key(ascii_key_code('c'));
    term.key(ascii_key_code('d'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('d')));
}

// With no key to restart the countdown, the time before the clock was set back still
// counts and the time after it counts from the first look: no hour's delay, and no fresh
// countdown either.
TEST_F(Blanker, ClockSetBackWithNoKeyBlanksOnTime) {
    load(5);
    term.key(ascii_key_code('a'));
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('a')));
    term.clock_ms += 2 * 60 * 1000;
    blanker_check();              // a look with no key waiting: three minutes left
    term.clock_ms -= 3600 * 1000; // the system clock is set back an hour
    blanker_check();
    const int64_t due = term.clock_ms + 3 * 60 * 1000;
    term.advance(3 * 60 * 1000 + 1000);
    term.key(ascii_key_code('z'));
    term.key(ascii_key_code('y'));
    EXPECT_EQ(wait(), 0);
    int64_t blanked_at = -1;
    for (size_t i = 0; i < term.blank_frames.size() && blanked_at < 0; ++i)
        if (term.blank_frames[i]) blanked_at = term.blank_times[i];
    EXPECT_EQ(blanked_at, due);
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('y')));
}

TEST_F(Blanker, TheWaitSleepsUntilTheBlankIsDue) {
    load(10);
    term.advance(3600 * 1000);
    term.key(ascii_key_code('q'));
    term.key(ascii_key_code('r'));
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(term.ever_blank());
    // One sleep to the deadline, one through the blank until the key, one for the next
    // key: no polling.
    EXPECT_EQ(term.waits, 3);
}

} // namespace
