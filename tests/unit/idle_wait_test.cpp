// The idle wait and the keyboard and mouse services under it, on the headless terminal.
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "test_support.h"

namespace {

class IdleWait : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        ASSERT_NE(mouse_active, 0);
    }
    // wait_for_input, or -1 when the script ran out first.
    int wait() {
        try {
            return wait_for_input();
        } catch (ScriptEnded&) {
            return -1;
        }
    }
};

// What is waiting when wait_for_input starts, and what it answers then and at the next
// two waits (after the caller has read the key on 0).
struct WaitCase {
    const char* name;
    bool key, left, right;
    int first, second, third;
};

class WaitOrder : public IdleWait, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitOrder, KeyBeatsButtonsAndLeftBeatsRight) {
    const WaitCase& c = GetParam();
    if (c.key) push_key(ascii_key_code('k'));
    if (c.left) mouse_report_press(0);
    if (c.right) mouse_report_press(1);
    int answers[3];
    for (int& answer : answers) {
        answer = wait();
        if (answer == 0) {
            EXPECT_EQ(read_key(0), int16_t(ascii_key_code('k')));
        }
    }
    EXPECT_EQ(answers[0], c.first);
    EXPECT_EQ(answers[1], c.second);
    EXPECT_EQ(answers[2], c.third);
    // Only the waits that found nothing slept.
    EXPECT_EQ(term.waits, (c.first == -1) + (c.second == -1) + (c.third == -1));
}

INSTANTIATE_TEST_SUITE_P(Input, WaitOrder,
                         ::testing::Values(WaitCase{"key_only", true, false, false, 0, -1, -1},
                                           WaitCase{"key_and_both_buttons", true, true, true, 0, 1,
                                                    2},
                                           WaitCase{"key_and_right", true, false, true, 0, 2, -1},
                                           WaitCase{"both_buttons", false, true, true, 1, 2, -1},
                                           WaitCase{"right_only", false, false, true, 2, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleWait, WaitNeverTakesTheKey) {
    term.key(KEY_CODE_F1);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(1), int16_t(KEY_CODE_F1));
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(KEY_CODE_F1));
    EXPECT_EQ(read_key(1), 0);
}

TEST_F(IdleWait, ClicksArriveThroughTheTerminalWithTheirCell) {
    term.click(12, 7, 1);
    EXPECT_EQ(wait(), 2);
    int16_t bx = 0, cx = 0, dx = 0;
    mouse_call(3, &bx, &cx, &dx);
    EXPECT_EQ(cx / 8, 12);
    EXPECT_EQ(dx / 8, 7);
    EXPECT_TRUE(term.mouse_reporting); // the terminal reports while the mouse is used
}

TEST_F(IdleWait, WithoutTheMouseOnlyAKeyEndsTheWait) {
    mouse_active = 0;
    mouse_report_press(0); // a press counted before the mouse was switched off
    term.click(3, 3, 0);
    term.key(KEY_CODE_ENTER);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(read_key(0), int16_t(KEY_CODE_ENTER));
    EXPECT_FALSE(term.mouse_reporting);
    int16_t bx = 7, cx = 8, dx = 9;
    EXPECT_EQ(mouse_call(3, &bx, &cx, &dx), 0);
    EXPECT_EQ(bx, 7);
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(dx, 9);
    EXPECT_EQ(mouse_pressed(1), 0);
    EXPECT_EQ(mouse_pressed(2), 0);
}

TEST_F(IdleWait, CtrlBreakEntryPeeksAsMinusOneAndReadsAsZero) {
    push_key(0);
    EXPECT_EQ(read_key(1), -1);
    EXPECT_EQ(read_key(0), 0);
    EXPECT_EQ(read_key(1), 0);
}

TEST_F(IdleWait, PeekLeavesTheKeyAndRestartsTheCountdown) {
    blank_minutes = 5;
    blank_countdown = 17;
    push_key(ascii_key_code('x'));
    EXPECT_EQ(read_key(1), int16_t(ascii_key_code('x')));
    EXPECT_EQ(blank_countdown, 300);
    EXPECT_TRUE(key_waiting());
}

TEST_F(IdleWait, ReadWaitsForTheKey) {
    term.advance(5000);
    term.key(KEY_CODE_ESC);
    EXPECT_EQ(read_key(0), int16_t(KEY_CODE_ESC));
    EXPECT_GE(term.waits, 1);
}

} // namespace
