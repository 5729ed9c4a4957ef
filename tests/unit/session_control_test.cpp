// The session switches and their values on the screen and in the settings file.
#include "editors/session_control.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"
#include "terminal/key_codes.h"
#include "test_support.h"
#include "ui/window.h"

#include <string>
#include <vector>

namespace {

// A stand-in for the session menu's record: the draw hook reads only left, top and
// current.
Window session_like() {
    Window w{};
    // Values are drawn 15 columns right of left, so 28 puts them in column 43, and top 6 gives the
    // six items rows 6 to 11.
    w.left = 28;
    w.top = 6;
    // The draw hook and the toggles hand this back as their result, which is why the tests expect
    // 4 from each call.
    w.current = 4;
    return w;
}

// The expected texts are padded to one width per item, such as "auto  " against "manual", so a
// shorter value wipes out all of a longer one when a switch changes.
struct ValuesCase {
    const char* name;
    uint16_t flags;
    const char* values[6]; // Time adjust, Update user, Caller ring, Verify quit, Mouse, Shell
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const ValuesCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionValues : public HeadlessTest, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(SessionValues, WritesEachValueAfterItsLabel) {
    const ValuesCase& c = GetParam();
    Window w = session_like();
    session_flags = c.flags;
    // Dots make an untouched cell differ from a written blank, so the padding in "open   " has to
    // be drawn and a stray write beside a value shows.
    fill_rect(0, 0, 80, 25, 0x07, '.');
    EXPECT_EQ(show_session_values(&w), 4);
    for (int row = 0; row < 6; ++row) {
        std::string value = c.values[row];
        EXPECT_EQ(screen_text(43, 6 + row, int(value.size())), value) << "row " << row;
        for (int i = 0; i < int(value.size()); ++i)
            EXPECT_EQ(cell_attr(43 + i, 6 + row), normal_color);
        // Nothing before column left + 15 or after the value is touched.
        EXPECT_EQ(cell_char(42, 6 + row), '.');
        EXPECT_EQ(cell_char(43 + int(value.size()), 6 + row), '.');
    }
    // Row 12 is one below the last item, and seven columns cover the widest value, "blocked".
    EXPECT_EQ(screen_text(43, 12, 7), ".......");
}

// The six items own bits that add up to 0x77, so 0xFF88 holds every other bit and must read like
// all clear. Verify quit is stored inverted: its set bit shows "no", which is why all_clear
// expects "yes" there.
INSTANTIATE_TEST_SUITE_P(
    Flags, SessionValues,
    ::testing::Values(
        ValuesCase{"all_clear", 0x0000, {"manual", "manual", "open   ", "yes", "no ", "no "}},
        ValuesCase{"all_set", 0x007F, {"auto  ", "auto  ", "blocked", "no ", "yes", "yes"}},
        ValuesCase{
            "time_only", SF_TIME_ADJUST, {"auto  ", "manual", "open   ", "yes", "no ", "no "}},
        ValuesCase{
            "update_only", SF_UPDATE_USER, {"manual", "auto  ", "open   ", "yes", "no ", "no "}},
        ValuesCase{"no_verify_quit",
                   SF_NO_VERIFY_QUIT,
                   {"manual", "manual", "open   ", "no ", "no ", "no "}},
        ValuesCase{
            "unused_bits_only", 0xFF88, {"manual", "manual", "open   ", "yes", "no ", "no "}}),
    [](const auto& info) { return std::string(info.param.name); });

using Toggle = int16_t (*)(Window*);

// Both before and after are the whole flags word, so a toggle that disturbs a neighbouring bit
// fails the case too.
struct ToggleCase {
    const char* name;
    uint16_t before;
    // Run from first to last, and the order counts: Time adjust then Update user turns 0 into 3
    // and then 2, while the reverse order ends at 3.
    std::vector<Toggle> toggles;
    uint16_t after;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionToggles : public HeadlessTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SessionToggles, FlipTheirBits) {
    const ToggleCase& c = GetParam();
    Window w = session_like();
    session_flags = c.before;
    for (Toggle toggle : c.toggles) EXPECT_EQ(toggle(&w), 4);
    EXPECT_EQ(session_flags, c.after);
}

// In the clearing case 0xFFFF loses 0x02 first, because Time adjust going off leaves Update user
// alone, then 0x01, 0x04, 0x10, 0x40 and 0x20, which leaves 0xFF88.
INSTANTIATE_TEST_SUITE_P(
    Rules, SessionToggles,
    ::testing::Values(
        // Time adjust on sets Update user; off again leaves Update user on.
        ToggleCase{"time_on_sets_update", 0x0000, {toggle_time_adjust}, 0x0003},
        ToggleCase{
            "time_off_keeps_update", 0x0000, {toggle_time_adjust, toggle_time_adjust}, 0x0001},
        // Update user can go off while Time adjust stays on.
        ToggleCase{
            "update_off_under_time", 0x0000, {toggle_time_adjust, toggle_update_user}, 0x0002},
        ToggleCase{"update_alone", 0x0000, {toggle_update_user}, 0x0001},
        ToggleCase{"caller_ring", 0x0000, {toggle_caller_ring}, 0x0004},
        ToggleCase{"verify_quit", 0x0000, {toggle_verify_quit}, 0x0010},
        ToggleCase{"shell_swap", 0x0000, {toggle_shell_swap}, 0x0040},
        ToggleCase{"twice_is_nothing",
                   0x0055,
                   {toggle_caller_ring, toggle_verify_quit, toggle_shell_swap, toggle_caller_ring,
                    toggle_verify_quit, toggle_shell_swap},
                   0x0055},
        // The bits that no item edits survive every toggle.
        ToggleCase{"unused_bits_kept",
                   0xFF88,
                   {toggle_time_adjust, toggle_update_user, toggle_caller_ring, toggle_verify_quit,
                    toggle_shell_swap, toggle_mouse},
                   0xFF88 | 0x02 | 0x04 | 0x10 | 0x40 | 0x20},
        ToggleCase{"unused_bits_kept_when_clearing",
                   0xFFFF,
                   {toggle_time_adjust, toggle_update_user, toggle_caller_ring, toggle_verify_quit,
                    toggle_shell_swap, toggle_mouse},
                   0xFF88}),
    [](const auto& info) { return std::string(info.param.name); });

class ToggleMouse : public HeadlessTest {
  protected:
    Window w = session_like();
};

TEST_F(ToggleMouse, OnWithDriverShowsPointerAtTopLeftAndDropsTypedKeys) {
    session_flags = 0;
    mouse_active = 0; // the switch was off at start
    // Two keys are queued before the toggle so that the last check proves the whole queue is
    // emptied, not just one key.
    push_key(KEY_CODE_ENTER);
    push_key(ascii_key_code('x'));
    EXPECT_EQ(toggle_mouse(&w), 4);
    EXPECT_EQ(session_flags, SF_MOUSE);
    EXPECT_EQ(mouse_active, -1);
    EXPECT_EQ(mouse_pointer_level, 0); // shown
    // The position words start at 99 so that the zeros checked below must come from the call.
    int16_t bx = 0, cx = 99, dx = 99;
    mouse_call(3, &bx, &cx, &dx);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(dx, 0);
    EXPECT_FALSE(key_waiting());
}

TEST_F(ToggleMouse, OffWithDriverHidesPointerButKeepsReadingClicks) {
    // 0x0100 belongs to no item, so it has to survive while the mouse bit is cleared.
    session_flags = SF_MOUSE | 0x0100;
    mouse_active = -1;
    mouse_call(0);
    mouse_call(1);
    // The pointer must be showing before the toggle, or the negative level checked afterwards
    // would prove nothing.
    ASSERT_EQ(mouse_pointer_level, 0);
    toggle_mouse(&w);
    EXPECT_EQ(session_flags, 0x0100);
    // The session bit and mouse_active are separate states: turning the switch off clears the bit
    // and hides the pointer, but the mouse stays active and its reports are still wanted.
    EXPECT_EQ(mouse_active, -1);
    EXPECT_LT(mouse_pointer_level, 0);
    EXPECT_TRUE(mouse_reporting_wanted());
}

TEST_F(ToggleMouse, OnWithoutDriverLeavesMouseOffAndKeyboardWorking) {
    term.mouse_capable = false;
    session_flags = 0;
    push_key(ascii_key_code('q'));
    toggle_mouse(&w);
    // The switch records the user's choice even with no driver present; only mouse_active tells
    // whether a mouse can be used.
    EXPECT_EQ(session_flags, SF_MOUSE);
    EXPECT_EQ(mouse_active, 0);
    EXPECT_EQ(mouse_pressed(1), 0);
    EXPECT_FALSE(key_waiting()); // the key typed before the toggle is gone
    // A key pushed after the toggle must still arrive, which shows that the toggle empties the
    // queue once and does not block later input.
    push_key(KEY_CODE_ESC);
    EXPECT_EQ(read_key(0), int16_t(KEY_CODE_ESC));
}

} // namespace

namespace {

// The switches through the settings file: every bit that no item edits comes back as the
// file had it, whatever is toggled.
class SessionThroughTheFile : public HeadlessTest {
  protected:
    ScratchDir dir;
    // Built from dir, so dir has to be declared first: members are initialised in the order of
    // declaration.
    std::string path = dir.file("tamrk.inf");
};

TEST_F(SessionThroughTheFile, UnusedBitsAreWrittenBackAsLoaded) {
    // The third case traced: 0x8001 becomes 0x8003 with Time adjust, 0x8002 with Update user, and
    // the other four switches add 0x74, giving 0x8076.
    const struct {
        uint16_t loaded;
        uint16_t saved;
    } cases[] = {
        {0xFF88, 0xFF88 | 0x02 | 0x04 | 0x10 | 0x20 | 0x40},
        {0x5A08 | 0x7F, 0x5A08},
        {0x8000 | SF_UPDATE_USER, 0x8000 | 0x02 | 0x04 | 0x10 | 0x20 | 0x40},
    };
    for (const auto& c : cases) {
        Bytes image = default_settings_image();
        put_word(image, OFF_SESSION_FLAGS, c.loaded);
        write_bytes(path, image);
        name_settings_file(path);
        load_settings();
        // Checked before any toggle so that a loading fault is not mistaken for a toggle or saving
        // fault.
        ASSERT_EQ(session_flags, c.loaded);
        Window w = session_like();
        // Time adjust has to come before Update user here, since switching it on sets the Update
        // user bit and the reverse order would leave that bit on.
        for (Toggle toggle : {toggle_time_adjust, toggle_update_user, toggle_caller_ring,
                              toggle_verify_quit, toggle_mouse, toggle_shell_swap})
            toggle(&w);
        ASSERT_EQ(save_settings(), 0);
        const Bytes saved = read_bytes(path);
        // Makes sure the file reaches past the flags word before get_word reads it.
        ASSERT_GE(saved.size(), 132u);
        EXPECT_EQ(get_word(saved, OFF_SESSION_FLAGS), c.saved) << std::hex << c.loaded;
    }
}

} // namespace
