// Running windows: message boxes, menus with submenus and fields, and pick lists.
#include "input/keyboard.h"
#include "menus/menu_select.h"
#include "menus/run_window.h"
#include "terminal/key_codes.h"
#include "toolkit_support.h"

#include <vector>

namespace {

// Drives run_window with scripted keys and clicks, then checks the screen, the windows' fields and
// what is left of the script. The fixture prepares the terminal; a test queues its input, calls
// run_window and often compares the screen with a snapshot taken beforehand. A run that still
// waits when the script is used up ends in ScriptEnded, which leaves its window open for
// inspection. The windows at namespace scope are shared between tests and keep their current row,
// so the state left by one run matters to the next.
const uint16_t ENTER = KEY_CODE_ENTER, DOWN = KEY_CODE_DOWN, ESC = KEY_CODE_ESC;
uint16_t ch(char c) {
    return ascii_key_code(uint8_t(c));
}

int message_hooks;
// Overwrites the first four cells of the top row, so a test can tell that the hook ran after the
// rows were drawn: " Something happened. " turns into "HOOKething happened. ".
int16_t message_hook(Window* w) {
    ++message_hooks;
    put_string(w->left, w->top, HIGHLIGHT, "HOOK");
    return 0;
}

MenuItem message_rows[] = {
    {" Something happened. ", ITEM_PLAIN, nullptr, nullptr},
    {" Press any key...    ", ITEM_PLAIN, nullptr, nullptr},
};
Window message = {10,      10,           0,       2,      0, 0, KIND_MESSAGE, 0, message_hook,
                  nullptr, message_rows, nullptr, nullptr};

class RunWindow : public ToolkitTest {
  protected:
    // The pattern gives the screen contents that a closing window has to put back; over a blank
    // screen a missing restore could pass unnoticed.
    void SetUp() override {
        ToolkitTest::SetUp();
        use_mouse();
        pattern_screen();
    }
};

// How a message box is closed: a key, a left click or a right click.
struct CloseCase {
    const char* name;
    int button; // -1 for a key
};

class MessageBox : public RunWindow, public ::testing::WithParamInterface<CloseCase> {};

// The clicks land at (0, 0), outside the box at (10, 10), so closing must not depend on hitting
// the box.
TEST_P(MessageBox, ClosesOnOneKeyOrClickAndConsumesTheKey) {
    auto before = snapshot();
    if (GetParam().button < 0)
        term.key(ch('q'));
    else
        term.click(0, 0, GetParam().button);
    message_hooks = 0;
    run_window(&message);
    EXPECT_EQ(message_hooks, 1);
    EXPECT_EQ(message.is_open, 0);
    EXPECT_TRUE(screen_equals(before));
    EXPECT_TRUE(term.script_done());
    EXPECT_FALSE(key_waiting()); // the closing key reaches nothing underneath
    EXPECT_EQ(top_window, &message);
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBox,
                         ::testing::Values(CloseCase{"key", -1}, CloseCase{"left_click", 0},
                                           CloseCase{"right_click", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunWindow, MessageBoxIsOnTheScreenWhileItWaits) {
    EXPECT_THROW(run_window(&message), ScriptEnded);
    EXPECT_EQ(message.is_open, 1);
    EXPECT_EQ(screen_text(10, 10, 21), "HOOKething happened. ");
    EXPECT_EQ(screen_text(10, 11, 21), " Press any key...    ");
}

TEST_F(RunWindow, PressesMadeBeforeTheWindowOpenedAreDiscarded) {
    mouse_report_position(10, 10);
    mouse_report_press(0);
    term.key(ch('x'));
    run_window(&message);
    EXPECT_TRUE(term.script_done()); // the key, not the old press, closed the box
    EXPECT_FALSE(key_waiting());
}

TEST_F(RunWindow, NullOrOpenWindowDrawsNothing) {
    auto before = snapshot();
    run_window(nullptr);
    EXPECT_TRUE(screen_equals(before));
    EXPECT_EQ(top_window, nullptr);

    ASSERT_EQ(open_window(&message), 1);
    auto opened = snapshot();
    message_hooks = 0;
    term.key(ch('x'));
    run_window(&message);
    EXPECT_TRUE(screen_equals(opened));
    EXPECT_EQ(message_hooks, 0);
    // The unread key shows that run_window returned without waiting for input.
    EXPECT_FALSE(term.script_done());
    close_window(&message);
}

// ---- menus ----

int16_t last_action = -1;
Window* action_window;
// What record_action hands back to run_window. For a pick list, -1 means stay open and 0 lets it
// close.
int16_t action_result = 0;
int16_t record_action(Window* w) {
    last_action = w->current;
    action_window = w;
    return action_result;
}

// The & marks the hot key and takes up no cell: " &One   " fills seven columns. Three uses h
// because t already belongs to Two.
MenuItem sub_rows[] = {
    {" &One   ", ITEM_ACTION, nullptr, record_action},
    {" &Two   ", ITEM_ACTION, nullptr, record_action},
    {" T&hree ", ITEM_ACTION, nullptr, record_action},
};
Window submenu = {40, 9, 0, 3, 0, 0, KIND_MENU, 0, nullptr, nullptr, sub_rows, nullptr, nullptr};

// Runs parallel to main_rows, with a null entry for the separator; a row added to one needs its
// entry in the other at the same index.
const char* const main_descriptions[] = {"Does a thing.", "Opens the ~submenu~.", nullptr,
                                         "Not there yet.", "Leaves."};
// A plain row with a window opens that window; a plain row with neither window nor action, such as
// Nothing, brings up the not-implemented box.
MenuItem main_rows[] = {
    {" &Act         ", ITEM_ACTION, nullptr, record_action},
    {" &Submenu...  ", ITEM_PLAIN, &submenu, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Nothing     ", ITEM_PLAIN, nullptr, nullptr},
    {" &Exit        ", ITEM_EXIT, nullptr, nullptr},
};
Window main_window = {
    30, 7, 0, 5, 0, 0, KIND_MENU, 0, nullptr, nullptr, main_rows, "main", main_descriptions};

TEST_F(RunWindow, TopMenuIgnoresEscAndEndsOnItsExitRow) {
    auto before = snapshot();
    // Esc and the right click come first: if either closed the menu, a and e would stay in the
    // script and script_done would fail.
    term.key(ESC);
    term.click(0, 0, 1);
    term.key(ch('a'));
    term.key(ch('e'));
    run_window(&main_window);
    EXPECT_EQ(top_window, &main_window);
    EXPECT_EQ(last_action, 0);
    EXPECT_EQ(action_window, &main_window);
    EXPECT_EQ(main_window.is_open, 0);
    EXPECT_TRUE(screen_equals_above_description(before));
    EXPECT_TRUE(term.script_done());
}

TEST_F(RunWindow, NotImplementedBoxShowsItsTextsUntilAKey) {
    top_window = &main_window;
    term.key(ch('n'));
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    ASSERT_EQ(not_implemented_box.is_open, 1);
    EXPECT_EQ(not_implemented_box.width, 30);
    EXPECT_EQ(screen_text(25, 15, 30), "   Function Not Implemented   ");
    EXPECT_EQ(attr_letters(25, 15, 30), "NNN" + std::string(24, 'H') + "NNN");
    EXPECT_EQ(screen_text(25, 16, 30), " Press any key to continue... ");
    // The frame lies one cell outside the text: columns 25 to 54 and rows 15 to 16 give the
    // corners (24, 14) and (55, 17).
    EXPECT_EQ(cell_char(24, 14), 218);
    EXPECT_EQ(cell_char(55, 17), 217);
    EXPECT_EQ(top_window, &main_window);
}

TEST_F(RunWindow, AfterTheNotImplementedBoxTheMenuGoesOnOnThatRow) {
    last_action = -1;
    term.key(ch('n'));
    term.key(ch('a')); // closes the box and is consumed: Act is not chosen
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    EXPECT_EQ(not_implemented_box.is_open, 0);
    EXPECT_EQ(last_action, -1);
    EXPECT_EQ(main_window.current, 3);
    // Row 3 is on screen row 7 + 3 = 10. Its text is 13 cells wide and the fourteenth cell belongs
    // to the frame, so the bar must stop before it.
    EXPECT_EQ(attr_letters(30, 10, 14), std::string(13, 'O') + 'B');
    EXPECT_NE(top_window, &not_implemented_box);
}

TEST_F(RunWindow, ChosenRowsDescriptionIsShownAfterAClick) {
    // The loop last showed row 0's description; the click chose row 3.
    term.click(32, 10);
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 14), "Not there yet.");
}

TEST_F(RunWindow, SubmenuReturnsWithTheBarOnItsRowAndKeepsItsOwnRow) {
    top_window = &main_window;
    term.key(DOWN);
    term.key(ENTER); // opens the submenu over the main menu
    term.key(DOWN);
    term.key(ESC); // leaves it with its bar on row 1
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    EXPECT_EQ(submenu.is_open, 0);
    EXPECT_EQ(submenu.current, 1);
    EXPECT_EQ(main_window.current, 1);
    EXPECT_EQ(attr_letters(30, 8, 14), std::string(13, 'O') + 'B');
    // ScriptEnded left the menu open, and run_window passes over an open window, so it is closed
    // by hand before the second run.
    close_window(&main_window);

    // The next opening starts on the row last used: Enter there chooses Two.
    last_action = -1;
    // The main menu's bar is still on row 1, so the first Enter opens the submenu; its own bar is
    // on row 1 too, so the second runs Two.
    term.key(ENTER);
    term.key(ENTER);
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    EXPECT_EQ(last_action, 1);
    EXPECT_EQ(action_window, &submenu);
}

TEST_F(RunWindow, SubmenuOpensOverItsParentAndClosesFirst) {
    top_window = &main_window;
    term.key(ch('s'));
    EXPECT_THROW(run_window(&main_window), ScriptEnded);
    EXPECT_EQ(main_window.is_open, 1);
    EXPECT_EQ(submenu.is_open, 1);
    EXPECT_EQ(screen_text(40, 9, 8), " One   \xB3");
    close_window(&submenu);
    close_window(&main_window);
}

// ---- pick lists ----

MenuItem pick_rows[] = {
    {" &Bell  ", ITEM_PLAIN, nullptr, nullptr},
    {" &Chime ", ITEM_PLAIN, nullptr, nullptr},
    {" &Siren ", ITEM_PLAIN, nullptr, nullptr},
    {" &Off   ", ITEM_PLAIN, nullptr, nullptr},
};
Window pick = {57, 11, 8, 4, 0, 0, KIND_PICK, 0, nullptr, nullptr, pick_rows, "alarms", nullptr};

struct PickCase {
    const char* name;
    int16_t start;
    std::vector<uint16_t> keys;
    int click_row; // a left (0) or right (1) click on this screen row, or -1
    int button;
    int16_t current; // the answer left in current
};

class PickList : public RunWindow, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickList, ClosesWithTheAnswerInCurrent) {
    const PickCase& c = GetParam();
    // With another window as the top one, the list runs as an inner window, which Esc and a right
    // click may leave; the top menu ignores both.
    top_window = &main_window;
    pick.current = c.start;
    auto before = snapshot();
    for (uint16_t key : c.keys) term.key(key);
    if (c.click_row >= 0) term.click(58, c.click_row, c.button);
    run_window(&pick);
    EXPECT_EQ(pick.current, c.current);
    EXPECT_EQ(pick.is_open, 0);
    EXPECT_TRUE(screen_equals_above_description(before));
    EXPECT_TRUE(term.script_done());
}

// Screen row 12 is list row 12 - 11 = 1, the answer of left_click. Esc doesn't bring the starting
// row back: from 1, Down moves to 2, and 2 is what remains. The right click on list row 0 doesn't
// move the bar from 3.
INSTANTIATE_TEST_SUITE_P(Answers, PickList,
                         ::testing::Values(PickCase{"enter", 2, {ENTER}, -1, 0, 2},
                                           PickCase{"down_enter", 2, {DOWN, ENTER}, -1, 0, 3},
                                           PickCase{"hot_key", 0, {ch('s')}, -1, 0, 2},
                                           PickCase{"left_click", 0, {}, 12, 0, 1},
                                           PickCase{"esc_keeps_bar_row", 1, {DOWN, ESC}, -1, 0, 2},
                                           PickCase{"right_click_keeps_bar_row", 3, {}, 11, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunWindow, PickActionReturningMinusOneKeepsTheListRunning) {
    MenuItem rows[] = {{" &Keep ", ITEM_ACTION, nullptr, record_action},
                       {" &Done ", ITEM_ACTION, nullptr, record_action}};
    Window list = {20, 5, 0, 2, 0, 0, KIND_PICK, 0, nullptr, nullptr, rows, nullptr, nullptr};
    top_window = &main_window;
    action_result = -1;
    term.key(ch('k'));
    EXPECT_THROW(run_window(&list), ScriptEnded);
    EXPECT_EQ(list.is_open, 1);
    close_window(&list);

    action_result = 0;
    term.key(ch('d'));
    run_window(&list);
    EXPECT_EQ(list.is_open, 0);
    EXPECT_EQ(list.current, 1);
    action_result = 0;
}

TEST_F(RunWindow, PickClosesWhenAChosenSubmenuReturns) {
    MenuItem rows[] = {{" &Sub ", ITEM_PLAIN, &message, nullptr},
                       {" &Two ", ITEM_PLAIN, nullptr, nullptr}};
    Window list = {20, 5, 0, 2, 0, 0, KIND_PICK, 0, nullptr, nullptr, rows, nullptr, nullptr};
    top_window = &main_window;
    term.key(ENTER);   // runs the message box
    term.key(ch('x')); // closes it; the list closes too
    // Two keys are all the list gets: if it went on after the box closed, a third read would end
    // in ScriptEnded.
    run_window(&list);
    EXPECT_EQ(list.is_open, 0);
    EXPECT_TRUE(term.script_done());
}

TEST_F(RunWindow, ActionRowWithoutActionDoesNothing) {
    int16_t value = 3;
    // The third field points at a number here, not at a window, so a row marked as an action must
    // not be opened as a submenu when its action is null.
    MenuItem rows[] = {{" &Broken ", ITEM_ACTION, &value, nullptr},
                       {" &Exit   ", ITEM_EXIT, nullptr, nullptr}};
    Window menu = {20, 5, 0, 2, 0, 0, KIND_MENU, 0, nullptr, nullptr, rows, nullptr, nullptr};
    top_window = &menu;
    term.key(ENTER);
    term.key(ch('e'));
    run_window(&menu);
    EXPECT_EQ(menu.is_open, 0);
}

TEST_F(RunWindow, ClickDuringAnActionDoesNotChooseAfterwards) {
    top_window = &main_window;
    static bool clicked;
    clicked = false;
    MenuItem rows[] = {
        {" &Press ", ITEM_ACTION, nullptr,
         [](Window*) -> int16_t {
             // Column 21 is inside the text and screen row 6 is 5 + 1, the Exit row. A press kept
             // until the action returned would choose Exit, and run_window would return instead of
             // throwing.
             mouse_report_position(21, 6); // over the Exit row
             mouse_report_press(0);
             clicked = true;
             return 0;
         }},
        {" &Exit  ", ITEM_EXIT, nullptr, nullptr},
    };
    Window menu = {20, 5, 0, 2, 0, 0, KIND_MENU, 0, nullptr, nullptr, rows, nullptr, nullptr};
    top_window = &menu;
    term.key(ENTER);
    EXPECT_THROW(run_window(&menu), ScriptEnded); // the press was dropped; the menu waits
    EXPECT_TRUE(clicked);
    EXPECT_EQ(menu.is_open, 1);
    close_window(&menu);
}

} // namespace
