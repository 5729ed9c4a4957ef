// Menu selection: the bar, hot keys, clicks, the draw hook and the description line.
#include "input/keyboard.h"
#include "menus/menu_select.h"
#include "menus/run_window.h"
#include "terminal/key_codes.h"
#include "toolkit_support.h"

#include <vector>

namespace {

// Drives select_item with scripted keys and clicks, then checks its return value, the window's
// current row and the painted cells. MenuSelect opens one shared 8-row menu before a test and
// closes it afterwards; tests that need another window build and close their own. Input is queued
// on term before select_item is called, because the call reads the whole script by itself. A call
// ends with a row index, with -1 for leaving, or with ScriptEnded when the script runs dry, which
// lets a test look at the menu as it waits.
int hook_calls;
// Counts its calls and paints nothing, so when this menu is used the old row's colors must be
// restored by select_item itself, not by a redraw from the hook.
int16_t count_hook(Window*) {
    ++hook_calls;
    return 0;
}

// Rows 0 and 5 share the hot key A; row 2 is a separator; row 6 leaves the window.
MenuItem rows[] = {
    {" &Alpha    ", ITEM_ACTION, nullptr, nullptr}, {" &Beta     ", ITEM_ACTION, nullptr, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},         {" &Gamma    ", ITEM_ACTION, nullptr, nullptr},
    {" A&pple    ", ITEM_ACTION, nullptr, nullptr}, {" &Apricot  ", ITEM_ACTION, nullptr, nullptr},
    {" e&Xit     ", ITEM_EXIT, nullptr, nullptr},   {" &Omega    ", ITEM_ACTION, nullptr, nullptr},
};
// Paired with rows by index. Row 2 is a separator the bar skips, so its entry is null; row 4 can
// take the bar, and its null entry is what the blank-line test needs. Tildes enclose highlighted
// text.
const char* const descriptions[] = {
    "First ~row~ of the menu.",
    "Second row.",
    nullptr,
    "Third.",
    nullptr,
    "Apricot.",
    "Leave.",
    "Last row.",
};

// Left column 20, top row 5, 8 rows. The count has to match both arrays. The labels show 10 cells
// each, as the & takes none, so the rows cover columns 20 to 29 and screen rows 5 to 12; the click
// cases depend on these numbers.
Window menu = {20, 5, 0, 8, 0, 0, KIND_MENU, 0, count_hook, nullptr, rows, "test", descriptions};

// The menu is a shared global, so changes to its fields are made on the same object in each test.
// Tests that don't set menu.current expect the bar to start on row 0.
class MenuSelect : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ASSERT_EQ(open_window(&menu), 1);
    }
    // Undoes SetUp in reverse order, and also closes the menu after a test in which ScriptEnded
    // cut select_item short.
    void TearDown() override {
        close_window(&menu);
        ToolkitTest::TearDown();
    }
    // The row's attributes, one letter per cell.
    std::string row_letters(int index) { return attr_letters(menu.left, menu.top + index, 10); }
};

// result and current are separate because leaving returns -1 while current still tells where the
// bar stood. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct NavCase {
    const char* name;
    int16_t start;
    std::vector<uint16_t> keys;
    int16_t result;
    int16_t current;
};

class Navigation : public MenuSelect, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, KeysMoveAndChoose) {
    const NavCase& c = GetParam();
    menu.current = c.start;
    for (uint16_t key : c.keys) term.key(key);
    EXPECT_EQ(select_item(&menu), c.result);
    EXPECT_EQ(menu.current, c.current);
    EXPECT_EQ(menu.chosen, c.current);
    // No input may be left over: a hot key case has no Enter after it, so the letter alone must
    // have chosen.
    EXPECT_TRUE(term.script_done());
}

const uint16_t ENTER = KEY_CODE_ENTER, DOWN = KEY_CODE_DOWN, UP = KEY_CODE_UP;
uint16_t ch(char c) {
    return ascii_key_code(uint8_t(c));
}

// Hot keys are searched from the row after the bar, round the end, with the bar's own row last.
// From row 0, A finds row 5; from row 5 it passes 6 and 7 and finds row 0; from row 3, G goes all
// the way round to row 3 again. The exit row gives -1 either way, but its hot key leaves current
// at 1, while Down from 5 and Enter leaves it at 6.
INSTANTIATE_TEST_SUITE_P(
    Keys, Navigation,
    ::testing::Values(NavCase{"enter", 0, {ENTER}, 0, 0}, NavCase{"down", 0, {DOWN, ENTER}, 1, 1},
                      NavCase{"down_skips_separator", 0, {DOWN, DOWN, ENTER}, 3, 3},
                      NavCase{"up_skips_separator", 3, {UP, ENTER}, 1, 1},
                      NavCase{"space_is_down", 1, {KEY_CODE_SPACE, ENTER}, 3, 3},
                      NavCase{"up_on_first_wraps_to_last", 0, {UP, ENTER}, 7, 7},
                      NavCase{"down_on_last_wraps_to_first", 7, {DOWN, ENTER}, 0, 0},
                      NavCase{"space_on_last_wraps_to_first", 7, {KEY_CODE_SPACE, ENTER}, 0, 0},
                      NavCase{"end", 1, {KEY_CODE_END, ENTER}, 7, 7},
                      NavCase{"home", 5, {KEY_CODE_HOME, ENTER}, 0, 0},
                      NavCase{"ignored_keys",
                              3,
                              {KEY_CODE_LEFT, KEY_CODE_RIGHT, KEY_CODE_PGUP, KEY_CODE_PGDN,
                               make_key(SCAN_F2, 0), KEY_CODE_TAB, ch('z'), ENTER},
                              3,
                              3},
                      // The keypad with NumLock on: its digits are characters, which no
                      // menu takes, though their scan codes are those of the cursor keys.
                      NavCase{"keypad_digits_move_nothing",
                              3,
                              {make_key(0x50, '2'), make_key(0x48, '8'), make_key(0x47, '7'),
                               make_key(0x4F, '1'), make_key(0x4E, '+'), ENTER},
                              3,
                              3},
                      // F1 shows help (here the box telling that help is not loaded), which the
                      // next key closes; then the menu goes on.
                      NavCase{"f1_goes_on", 1, {KEY_CODE_F1, KEY_CODE_ESC, ENTER}, 1, 1},
                      NavCase{"hot_key_small", 0, {ch('b')}, 1, 1},
                      NavCase{"hot_key_capital", 0, {ch('G')}, 3, 3},
                      NavCase{"hot_key_mid_word", 0, {ch('p')}, 4, 4},
                      NavCase{"shared_hot_key_after_bar", 0, {ch('a')}, 5, 5},
                      NavCase{"shared_hot_key_wraps_to_top", 5, {ch('a')}, 0, 0},
                      NavCase{"hot_key_from_last_row_starts_at_top", 7, {ch('A')}, 0, 0},
                      NavCase{"own_row_only_when_no_other", 3, {ch('g')}, 3, 3},
                      NavCase{"hot_key_of_exit_row", 1, {ch('x')}, -1, 1},
                      NavCase{"enter_on_exit_row", 5, {DOWN, ENTER}, -1, 6},
                      NavCase{"esc_leaves_a_submenu", 3, {DOWN, KEY_CODE_ESC}, -1, 4},
                      NavCase{"current_outside_the_rows_starts_on_first", 42, {ENTER}, 0, 0},
                      NavCase{"negative_current_starts_on_first", -3, {DOWN, ENTER}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Down puts the bar on row 1; had Esc or the right click left the menu, the result would be -1
// instead of 1.
TEST_F(MenuSelect, EscAndRightClickDoNothingInTheTopWindow) {
    use_mouse();
    top_window = &menu;
    term.key(DOWN);
    term.key(KEY_CODE_ESC);
    term.click(0, 0, 1);
    term.key(ENTER);
    EXPECT_EQ(select_item(&menu), 1);
}

// The other window is never opened; it is enough that top_window isn't this menu. The click at 0,0
// lies outside the menu, so the button counts and not the place.
TEST_F(MenuSelect, RightClickLeavesAnyOtherWindow) {
    use_mouse();
    Window other{};
    top_window = &other;
    term.key(DOWN);
    term.click(0, 0, 1);
    EXPECT_EQ(select_item(&menu), -1);
    EXPECT_EQ(menu.current, 1);
}

TEST_F(MenuSelect, EnterPaintsTheRowAsChosenAndKeepsItsDescription) {
    term.key(DOWN);
    term.key(ENTER);
    EXPECT_EQ(select_item(&menu), 1);
    EXPECT_EQ(row_letters(1), std::string(10, 'F'));
    EXPECT_EQ(row_letters(0), "NHNNNNNNNN");
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 69),
              "Second row." + std::string(58, ' '));
}

TEST_F(MenuSelect, HotKeyPaintsChosenRowAndTakesTheBarOff) {
    term.key(ch('g'));
    EXPECT_EQ(select_item(&menu), 3);
    EXPECT_EQ(row_letters(3), std::string(10, 'F'));
    EXPECT_EQ(row_letters(0), "NHNNNNNNNN");
    EXPECT_EQ(cursor_col, menu.left);
    EXPECT_EQ(cursor_row, menu.top + 3);
}

// With no Enter in the script the menu is caught waiting, so row 1 shows the bar's color (O) and
// not the chosen color (F).
TEST_F(MenuSelect, BarMovesAndRowsGetTheirColorsBack) {
    term.key(DOWN);
    EXPECT_THROW(select_item(&menu), ScriptEnded);
    EXPECT_EQ(row_letters(0), "NHNNNNNNNN");
    EXPECT_EQ(row_letters(1), std::string(10, 'O'));
    EXPECT_EQ(cursor_col, menu.left);
    EXPECT_EQ(cursor_row, menu.top + 1);
    EXPECT_EQ(menu.current, 1);
}

// Three keys make three passes, and one more call comes before the first: 1 + 3 = 4. The counter
// is cleared here so that calls made before select_item don't count.
TEST_F(MenuSelect, DrawHookRunsTwiceBeforeTheFirstBarAndOncePerPass) {
    hook_calls = 0;
    term.key(KEY_CODE_LEFT); // ignored, but the pass repaints
    term.key(DOWN);
    term.key(ENTER);
    EXPECT_EQ(select_item(&menu), 1);
    EXPECT_EQ(hook_calls, 4);
}

// The X fill shows which cells were written. The tildes take no cells, so "row" is highlighted at
// cells 6 to 8, and the 22 characters shown leave 47 blanks of 69.
TEST_F(MenuSelect, DescriptionLineShowsTheBarsRowWithMarkup) {
    fill_char_row(0, DESCRIPTION_ROW, 80, 0x42, 'X');
    EXPECT_THROW(select_item(&menu), ScriptEnded);
    EXPECT_EQ(screen_text(0, DESCRIPTION_ROW, 11), std::string(11, 'X')); // the F1 hint stays
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 69),
              "First row of the menu." + std::string(47, ' '));
    EXPECT_EQ(attr_letters(DESCRIPTION_COL, DESCRIPTION_ROW, 69),
              "NNNNNNHHHNNNNNNNNNNNNN" + std::string(47, 'N'));
}

// Passing from row 3 must wipe its "Third.", not leave it standing beside a row that has no text.
TEST_F(MenuSelect, RowWithoutDescriptionBlanksTheLine) {
    menu.current = 3;
    term.key(DOWN); // row 4 has none
    EXPECT_THROW(select_item(&menu), ScriptEnded);
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 69), std::string(69, ' '));
}

TEST_F(ToolkitTest, WindowWithoutDescriptionsLeavesTheLineBlank) {
    MenuItem two[] = {{" One ", ITEM_ACTION, nullptr, nullptr},
                      {" Two ", ITEM_ACTION, nullptr, nullptr}};
    Window plain = {10, 3, 0, 2, 0, 0, KIND_MENU, 0, nullptr, nullptr, two, nullptr, nullptr};
    fill_char_row(0, DESCRIPTION_ROW, 80, 0x42, 'X');
    ASSERT_EQ(open_window(&plain), 1);
    term.key(DOWN);
    EXPECT_THROW(select_item(&plain), ScriptEnded);
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 69), std::string(69, ' '));
    EXPECT_EQ(attr_letters(DESCRIPTION_COL, DESCRIPTION_ROW, 69), std::string(69, 'N'));
    // ToolkitTest doesn't know this window, so it is closed here, before the local rows it points
    // to go out of scope.
    close_window(&plain);
}

// A menu whose hook redraws it, as the program's menus do: the old row gets its colors
// back from the redraw, and a description drawn over a longer one (to the row's last
// column) leaves the rest of the line blank, its markup taking no cells.
TEST_F(ToolkitTest, ARedrawnMenuBlanksWhatALongerDescriptionLeft) {
    MenuItem two[] = {{" &One ", ITEM_ACTION, nullptr, nullptr},
                      {" &Two ", ITEM_ACTION, nullptr, nullptr}};
    const std::string longest(DESCRIPTION_WIDTH, 'L');
    // Shows as the six cells "Short.": the tildes highlight S and h, and the & highlights r, which
    // gives HHNHNN.
    const char* const lines[] = {longest.c_str(), "~Sh~o&rt."};
    Window redrawn = {10, 3, 0, 2, 0, 0, KIND_MENU, 0, redraw_window, nullptr, two, nullptr, lines};
    ASSERT_EQ(open_window(&redrawn), 1);
    term.key(DOWN);
    EXPECT_THROW(select_item(&redrawn), ScriptEnded);
    EXPECT_EQ(attr_letters(10, 3, 5), "NHNNN");
    EXPECT_EQ(attr_letters(10, 4, 5), "OOOOO");
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, DESCRIPTION_WIDTH),
              "Short." + std::string(DESCRIPTION_WIDTH - 6, ' '));
    EXPECT_EQ(attr_letters(DESCRIPTION_COL, DESCRIPTION_ROW, DESCRIPTION_WIDTH),
              "HHNHNN" + std::string(DESCRIPTION_WIDTH - 6, 'N'));
    close_window(&redrawn);
}

struct ClickCase {
    const char* name;
    int col, row;   // where the left button is pressed
    int16_t result; // -1: nothing happens, Enter then chooses row 0
};

class LeftClick : public MenuSelect, public ::testing::WithParamInterface<ClickCase> {};

// Enter is queued behind each click. An ignored click lets it choose row 0, while a click that
// chooses leaves it unread. The cases therefore use rows other than 0, so that the two can be told
// apart.
TEST_P(LeftClick, ChoosesTheRowUnderThePointer) {
    const ClickCase& c = GetParam();
    use_mouse();
    term.click(c.col, c.row);
    term.key(ENTER);
    const int16_t expected = c.result >= 0 ? c.result : 0;
    EXPECT_EQ(select_item(&menu), expected);
    EXPECT_EQ(menu.current, expected);
    EXPECT_EQ(row_letters(expected), std::string(10, 'F'));
    if (expected != 0) {
        EXPECT_EQ(row_letters(0), "NHNNNNNNNN");
        EXPECT_FALSE(term.script_done()); // the click chose at once; Enter is still there
    }
}

// The row is the pointer's row less the top: 8 - 5 = 3. Columns 20 and 29 are the outermost cells
// that count; the frame at columns 19 and 30 and rows 4 and 13 does not.
INSTANTIATE_TEST_SUITE_P(
    Pointer, LeftClick,
    ::testing::Values(ClickCase{"row_three", 22, 8, 3}, ClickCase{"first_cell_of_row", 20, 6, 1},
                      ClickCase{"last_cell_of_row", 29, 12, 7}, ClickCase{"separator", 25, 7, -1},
                      ClickCase{"left_frame", 19, 6, -1}, ClickCase{"right_frame", 30, 6, -1},
                      ClickCase{"top_frame", 22, 4, -1}, ClickCase{"bottom_frame", 22, 13, -1},
                      ClickCase{"far_outside", 70, 20, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Screen row 11 is menu row 6. Unlike Enter on the exit row, the click leaves current where it
// was, at 3.
TEST_F(MenuSelect, LeftClickOnTheExitRowLeaves) {
    use_mouse();
    menu.current = 3;
    term.click(24, 11);
    EXPECT_EQ(select_item(&menu), -1);
    EXPECT_EQ(menu.current, 3);
}

// Level 0 means the pointer is visible, so any hiding done while the rows are painted must be
// undone by the time select_item returns.
TEST_F(MenuSelect, PointerIsShownWhileWaitingAndAfterAClick) {
    use_mouse();
    mouse_call(1);
    term.key(DOWN);
    term.click(22, 8);
    EXPECT_EQ(select_item(&menu), 3);
    EXPECT_EQ(mouse_pointer_level, 0);
}

// The same click gives row 3 when the mouse is on; here Enter chooses row 0.
TEST_F(MenuSelect, ClicksAreIgnoredWhileTheMouseIsOff) {
    mouse_active = 0;
    term.click(22, 8);
    term.key(ENTER);
    EXPECT_EQ(select_item(&menu), 0);
}

} // namespace
