// The line editor and the string and number items, by tables of key scripts.
#include "input/keyboard.h"
#include "menus/run_window.h"
#include "terminal/key_codes.h"
#include "toolkit_support.h"
#include "ui/line_editor.h"

#include <vector>

namespace {

// Runs the line editor and the menu items built on it from scripted keys, then checks the returned
// text, the stored values, the screen cells and the cursor. A script is queued on the headless
// terminal before the editor is called, since the editor reads it from inside that call. A script
// that ends in Enter, Esc or a click lets the editor return; one that runs out raises ScriptEnded,
// which leaves the screen as it was in the middle of the edit. The number, string and path
// variables outlive each test, so a test sets the value it relies on first.
const uint16_t ENTER = KEY_CODE_ENTER, ESC = KEY_CODE_ESC, DEL = KEY_CODE_DEL, INS = KEY_CODE_INS,
               HOME = KEY_CODE_HOME, END = KEY_CODE_END, LEFT = KEY_CODE_LEFT,
               RIGHT = KEY_CODE_RIGHT, BACKSPACE = KEY_CODE_BACKSPACE;
const uint8_t FILL = FIELD_FILL_CHAR;
// Ten characters more than the 80 the editor allows, so that the cut shows in the result.
const char NINETY_QS[] =
    "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq";
// Ninety characters and the terminating zero; a miscounted literal stops the build.
static_assert(sizeof NINETY_QS == 91);

// A script step: a key code, or a whole typed text.
struct Step {
    uint16_t code = 0;
    // When set, this takes precedence over code. Only the pointer is kept, so the text must live
    // until script has run.
    const char* text = nullptr;
    // Both constructors are implicit on purpose of the tables: key codes and texts can be mixed in
    // one braced list, as in {"5", DEL, ENTER}.
    Step(uint16_t c) : code(c) {}
    Step(const char* t) : text(t) {}
};

void script(HeadlessTerminal& term, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.text)
            term.type(step.text);
        else
            term.key(step.code);
    }
}

// ---- edit_line itself ----

struct LineCase {
    const char* name;
    const char* initial;
    // Field width in cells and the longest text accepted; values above 80 or below 0 are part of
    // the table.
    int16_t max_length;
    std::vector<Step> steps;
    const char* result; // nullptr: cancelled
};

class EditLine : public ToolkitTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EditLine, GivesTheEditedText) {
    const LineCase& c = GetParam();
    script(term, c.steps);
    const char* text = edit_line(4, 3, NORMAL, "", c.initial, c.max_length);
    // Nothing may be left over: an editor that returned too early, before the closing Enter or
    // Esc, would fail here.
    EXPECT_TRUE(term.script_done());
    if (!c.result) {
        EXPECT_EQ(text, nullptr);
    } else {
        // Compares addresses, not text: the result is the shared edit_buffer, so a caller must use
        // or copy it before the next edit. The assertion also ends the test on a null result
        // before the text is compared.
        ASSERT_EQ(text, edit_buffer);
        EXPECT_STREQ(text, c.result);
    }
    // Holds for a cancelled edit as well as for an accepted one.
    EXPECT_EQ(cursor_shape, CursorShape::normal);
}

// An edit starts on the first cell in overwrite mode, so "5" typed over "10" gives "50". In
// insert_then_overwrite, x goes in before "abcd", the second Ins returns to overwrite, and y
// replaces the a: "xybcd". Ins at the end of the text is ignored: after END, INS, "c", HOME, the x
// replaces the a and gives "xbc", where insert mode would have given "xabc". Fields of zero or
// negative length accept no text but still end on Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLine,
    ::testing::Values(
        LineCase{"enter_keeps_initial", "abc", 10, {ENTER}, "abc"},
        LineCase{"overwrite_from_first_cell", "10", 2, {"5", ENTER}, "50"},
        LineCase{"delete_under_cursor", "10", 2, {"5", DEL, ENTER}, "5"},
        LineCase{"esc_cancels", "10", 2, {"5", ESC}, nullptr},
        LineCase{"typing_at_end_lengthens", "ab", 5, {END, "cd", ENTER}, "abcd"},
        LineCase{"enter_takes_text_whatever_the_cursor", "abcd", 5, {RIGHT, ENTER}, "abcd"},
        LineCase{"backspace_removes_left_of_cursor", "abcd", 5, {END, BACKSPACE, ENTER}, "abc"},
        LineCase{"backspace_127", "abcd", 5, {RIGHT, RIGHT, 0x0E7F, ENTER}, "acd"},
        LineCase{"backspace_at_start_does_nothing", "ab", 5, {BACKSPACE, ENTER}, "ab"},
        LineCase{"delete_at_end_does_nothing", "ab", 5, {END, DEL, ENTER}, "ab"},
        LineCase{"delete_all", "abc", 5, {DEL, DEL, DEL, DEL, ENTER}, ""},
        LineCase{"backspace_all", "abc", 5, {END, BACKSPACE, BACKSPACE, BACKSPACE, ENTER}, ""},
        LineCase{"left_stops_at_start", "ab", 5, {LEFT, LEFT, "x", ENTER}, "xb"},
        LineCase{"right_stops_at_end", "ab", 5, {RIGHT, RIGHT, RIGHT, RIGHT, "x", ENTER}, "abx"},
        LineCase{"home", "abc", 5, {END, HOME, "x", ENTER}, "xbc"},
        LineCase{"insert_mode", "abd", 5, {RIGHT, RIGHT, INS, "c", ENTER}, "abcd"},
        LineCase{"insert_then_overwrite", "abcd", 5, {INS, "x", INS, "y", ENTER}, "xybcd"},
        LineCase{"overwrite_full_field_ignores_more", "", 5, {"abcdefg", ENTER}, "abcde"},
        LineCase{
            "insert_in_full_text_ignored", "abcde", 5, {RIGHT, RIGHT, INS, "x", ENTER}, "abcde"},
        LineCase{
            "ins_at_text_end_keeps_overwrite", "ab", 5, {END, INS, "c", HOME, "x", ENTER}, "xbc"},
        LineCase{"ins_leaves_on_escape", "abc", 5, {INS, "x", ESC}, nullptr},
        LineCase{"control_and_high_characters_ignored",
                 "ab",
                 5,
                 {END, KEY_CODE_TAB, 0x1E01, 0x00C8, 0x00B0, 0x1C0A, 0x001F, ENTER},
                 "ab"},
        LineCase{"other_extended_keys_ignored",
                 "ab",
                 5,
                 {KEY_CODE_UP, KEY_CODE_F1, KEY_CODE_PGDN, "x", ENTER},
                 "xb"},
        LineCase{"initial_longer_than_field", "abcdefgh", 3, {ENTER}, "abc"},
        LineCase{
            "max_length_cut_to_80",
            "",
            200,
            {NINETY_QS, ENTER},
            "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"},
        LineCase{"zero_length_field", "abc", 0, {"x", ENTER}, ""},
        LineCase{"negative_length_field", "abc", -4, {"x", BACKSPACE, DEL, ENTER}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The label takes columns 2 to 7 and the eight-cell field columns 8 to 15. Column 16 is the first
// cell that must stay untouched, and the pattern drawn beforehand makes a stray write there
// visible. The x replaces the a and moves the cursor from 8 to 9.
TEST_F(ToolkitTest, EditLineShowsLabelTextAndFillCells) {
    pattern_screen();
    const uint8_t after = cell_char(16, 3);
    term.type("x");
    EXPECT_THROW(edit_line(2, 3, 0x3C, "Name: ", "ab", 8), ScriptEnded);
    EXPECT_EQ(screen_text(2, 3, 14), std::string("Name: xb") + std::string(6, char(FILL)));
    for (int x = 2; x < 16; ++x) EXPECT_EQ(cell_attr(x, 3), 0x3C);
    EXPECT_EQ(cell_char(16, 3), after);
    EXPECT_EQ(cursor_col, 9);
    EXPECT_EQ(cursor_row, 3);
}

// Backspace at the end leaves "abc" and Del at the start "bc". The four fill cells show that the
// cells given up by the shorter text are painted again.
TEST_F(ToolkitTest, EditLineRedrawsAfterBackspaceAndDelete) {
    term.keys({END, BACKSPACE, HOME, DEL});
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "abcd", 6), ScriptEnded);
    EXPECT_EQ(screen_text(0, 0, 6), std::string("bc") + std::string(4, char(FILL)));
    EXPECT_EQ(cursor_col, 0);
}

TEST_F(ToolkitTest, EditLineInsertShiftsTheTextRight) {
    term.keys({RIGHT, INS});
    term.type("XY");
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "abc", 6), ScriptEnded);
    EXPECT_EQ(screen_text(0, 0, 6), std::string("aXYbc") + char(FILL));
    EXPECT_EQ(cursor_col, 3);
    EXPECT_EQ(cursor_shape, CursorShape::block);
}

// Five characters fill columns 10 to 14, and the cursor comes to rest on 15, outside the field.
// The f and g find no room and are dropped.
TEST_F(ToolkitTest, OverwriteOfTheLastCellLeavesTheCursorRightOfTheField) {
    term.type("abcdefg");
    EXPECT_THROW(edit_line(10, 2, NORMAL, "", "", 5), ScriptEnded);
    EXPECT_EQ(screen_text(10, 2, 5), "abcde");
    EXPECT_EQ(cursor_col, 15);
}

TEST_F(ToolkitTest, InsAtTheTextEndKeepsTheCursorShape) {
    term.keys({END, INS});
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "ab", 5), ScriptEnded);
    EXPECT_EQ(cursor_shape, CursorShape::underline);
}

// A field shows the underline cursor of overwrite mode while it is edited, the block of
// insert mode after Ins and the underline again after a second Ins; the cursor is the
// normal one again once the field is left.
TEST_F(ToolkitTest, FieldCursorShapesWhileEditing) {
    term.keys({HOME});
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "ab", 5), ScriptEnded);
    EXPECT_EQ(cursor_shape, CursorShape::underline);
    term.keys({INS});
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "ab", 5), ScriptEnded);
    EXPECT_EQ(cursor_shape, CursorShape::block);
    // Two presses from overwrite mode end in overwrite again. The edit before this one was
    // abandoned in insert mode; had that mode carried over, the same two presses would end in the
    // block cursor.
    term.keys({INS, INS});
    EXPECT_THROW(edit_line(0, 0, NORMAL, "", "ab", 5), ScriptEnded);
    EXPECT_EQ(cursor_shape, CursorShape::underline);
    term.keys({ENTER});
    edit_line(0, 0, NORMAL, "", "ab", 5);
    EXPECT_EQ(cursor_shape, CursorShape::normal);
}

// The initial text is copied into the editor's own buffer, so cancelling needs no undo in the
// caller's string.
TEST_F(ToolkitTest, EditLineLeavesTheCallersStringAlone) {
    const char initial[] = "abc";
    term.type("xyz");
    term.key(ENTER);
    EXPECT_STREQ(edit_line(0, 0, NORMAL, "", initial, 5), "xyz");
    EXPECT_STREQ(initial, "abc");
}

struct ClickEndCase {
    const char* name;
    // 0 is the left button and 1 the right.
    int button;
    bool entered;
};

class EditLineClick : public ToolkitTest, public ::testing::WithParamInterface<ClickEndCase> {};

TEST_P(EditLineClick, LeftIsEnterRightIsEsc) {
    use_mouse();
    // Insert mode is switched on first, so that the click has a block cursor to turn back to
    // normal.
    term.keys({INS});
    term.type("x");
    // The click lands far from the field in row 0: the button alone decides the outcome, not the
    // position.
    term.click(70, 20, GetParam().button);
    const char* text = edit_line(0, 0, NORMAL, "", "ab", 5);
    if (GetParam().entered)
        EXPECT_STREQ(text, "xab");
    else
        EXPECT_EQ(text, nullptr);
    EXPECT_EQ(cursor_shape, CursorShape::normal);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EditLineClick,
                         ::testing::Values(ClickEndCase{"left", 0, true},
                                           ClickEndCase{"right", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- normalize_name ----

struct NameCase {
    const char* text;
    const char* result;
};

class NormalizeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NormalizeName, StripsBlanksAndCapitalisesWords) {
    // The name is changed in place, so the literal from the table has to be copied into a writable
    // array.
    char text[96];
    std::snprintf(text, sizeof text, "%s", GetParam().text);
    const char* result = normalize_name(text);
    EXPECT_STREQ(result, GetParam().result);
    // Leading blanks are skipped by returning a later address, so callers must use the result and
    // not the array they passed in.
    EXPECT_GE(result, text);
}

// A word starts after any character that is neither a letter nor a digit, and its other letters
// are made small: "x-y_z" becomes "X-Y_Z", but the b in "a1b2c" stays small because a digit
// continues the word. Bytes such as 0xE9 are left alone and count as separators, so the t after
// one is capitalised.
INSTANTIATE_TEST_SUITE_P(Names, NormalizeName,
                         ::testing::Values(NameCase{"$SLastus$N.Dat", "$Slastus$N.Dat"},
                                           NameCase{"c:\\opus\\tamrk.log", "C:\\Opus\\Tamrk.Log"},
                                           NameCase{"C:\\OPUS\\LASTUS.DAT", "C:\\Opus\\Lastus.Dat"},
                                           NameCase{"   leading and trailing   ",
                                                    "Leading And Trailing"},
                                           NameCase{"a1b2c x-y_z", "A1b2c X-Y_Z"}, NameCase{"", ""},
                                           NameCase{"     ", ""}, NameCase{"9lives", "9lives"},
                                           NameCase{"\xE9t\xE9", "\xE9T\xE9"}));

// ---- the item editors ----

int16_t number = 10;
char path[PATH_SIZE] = "$SLastus$N.Dat";
char short_text[PATH_SIZE] = "abcdefghijklmnop";
int16_t wide_number = 0;

// The ampersand marks the hot key and takes no cell, so the row is 9 + 64 + 1 = 74 cells, the
// width of the window. The field therefore starts at column 3 + 9 = 12.
const std::string PATH_TEXT = " &Lastus  " + std::string(64, '*') + " ";
// Each run of asterisks is a field and its length is the field's width. Both number fields start
// 15 cells into their rows, at column 18. The last row has a variable but no asterisks, for the
// case of an item without a field.
MenuItem field_rows[] = {
    {" &Poll period : ** sec ", ITEM_NUMBER, &number, nullptr},
    {nullptr, ITEM_STRING, path, nullptr}, // PATH_TEXT, set in SetUp
    {" &Task number : ***** ", ITEM_NUMBER, &wide_number, nullptr},
    {" &Short : ****      ", ITEM_STRING, short_text, nullptr},
    {" No field here      ", ITEM_NUMBER, &number, nullptr},
};
// The rows start at column 3 and row 8, so item n is on screen row 8 + n.
Window fields = {3, 8, 74, 5, 0, 0, KIND_MENU, 0, nullptr, nullptr, field_rows, nullptr, nullptr};

class ItemEditor : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The row's text is null until now and must be in place before open_window draws the rows.
        field_rows[1].text = PATH_TEXT.c_str();
        ASSERT_EQ(open_window(&fields), 1);
    }
    void TearDown() override {
        // The window is closed while the toolkit is still up, the reverse of the order in SetUp.
        close_window(&fields);
        ToolkitTest::TearDown();
    }
    void edit(int16_t row, const std::vector<Step>& steps) {
        // The item editors take no row argument: they edit the window's current item.
        fields.current = row;
        script(term, steps);
        if (field_rows[row].type == ITEM_NUMBER)
            edit_number_item(&fields);
        else
            edit_string_item(&fields);
        EXPECT_TRUE(term.script_done());
    }
};

struct NumberEditCase {
    const char* name;
    int16_t row;
    int16_t start;
    std::vector<Step> steps;
    int16_t stored;
    const char* shown; // the field cells afterwards
};

class NumberEdit : public ItemEditor, public ::testing::WithParamInterface<NumberEditCase> {};

TEST_P(NumberEdit, StoresTheConvertedNumber) {
    const NumberEditCase& c = GetParam();
    // Only rows 0 and 2 are used in the table, and any row but 0 means wide_number.
    int16_t& value = c.row == 0 ? number : wide_number;
    value = c.start;
    edit(c.row, c.steps);
    EXPECT_EQ(value, c.stored);
    // The shown text includes the blanks that replace the fill cells, so its length covers the
    // whole field.
    EXPECT_EQ(screen_text(18, 8 + c.row, int(std::strlen(c.shown))), c.shown);
}

// Conversion skips blanks, takes one sign and stops at the first character that is no digit:
// "42x7" is 42 and "--5" is 0. The result is kept in 16 bits: 40000 - 65536 = -25536, stored whole
// but shown as "-2553" in a field of five cells.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberEdit,
    ::testing::Values(NumberEditCase{"typed_over_first_cell", 0, 10, {"5", ENTER}, 50, "50"},
                      NumberEditCase{"delete_after_typing", 0, 10, {"5", DEL, ENTER}, 5, "5 "},
                      NumberEditCase{"esc_keeps_old_value", 0, 10, {"5", ESC}, 10, "10"},
                      NumberEditCase{"minus_alone_is_zero", 0, 10, {"-", DEL, ENTER}, 0, "0 "},
                      NumberEditCase{"emptied_is_zero", 0, 10, {DEL, DEL, ENTER}, 0, "0 "},
                      NumberEditCase{"negative_shown_and_kept", 0, -7, {ENTER}, -7, "-7"},
                      NumberEditCase{"digits_then_letters", 2, 0, {"42x7", ENTER}, 42, "42   "},
                      NumberEditCase{"blanks_and_plus", 2, 0, {"  +17", ENTER}, 17, "17   "},
                      NumberEditCase{"blanks_and_minus", 2, 0, {" -300", ENTER}, -300, "-300 "},
                      NumberEditCase{"two_signs_is_zero", 2, 0, {"--5", ENTER}, 0, "0    "},
                      NumberEditCase{"wraps_to_16_bits", 2, 0, {"40000", ENTER}, -25536, "-2553"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemEditor, NumberFieldShowsFillCellsWhileEditing) {
    number = 5;
    fields.current = 0;
    // With no keys queued the editor stops at its first wait, after drawing the field and before
    // any change.
    EXPECT_THROW(edit_number_item(&fields), ScriptEnded);
    EXPECT_EQ(screen_text(18, 8, 2), std::string("5") + char(FILL));
    EXPECT_EQ(cursor_col, 18);
    EXPECT_EQ(cursor_row, 8);
}

TEST_F(ItemEditor, LeftAndRightClicksEndANumberEdit) {
    use_mouse();
    number = 10;
    fields.current = 0;
    term.type("3");
    // The right button cancels, so the typed 3 is lost and the 10 stays. The left one below
    // accepts "30", the 3 typed over the 1.
    term.click(0, 0, 1);
    edit_number_item(&fields);
    EXPECT_EQ(number, 10);
    term.type("3");
    term.click(0, 0, 0);
    edit_number_item(&fields);
    EXPECT_EQ(number, 30);
}

// Enter without any typing still passes the text through the name clean-up, so the stored value
// can change on a plain confirmation.
TEST_F(ItemEditor, ConfirmedLastusPathIsStoredWithASmallL) {
    std::snprintf(path, sizeof path, "%s", "$SLastus$N.Dat");
    edit(1, {ENTER});
    EXPECT_STREQ(path, "$Slastus$N.Dat");
    EXPECT_EQ(screen_text(12, 9, 64), "$Slastus$N.Dat" + std::string(50, ' '));
}

TEST_F(ItemEditor, TypedPathIsTidied) {
    path[0] = 0;
    edit(1, {"  c:\\opus\\tamrk.log   ", ENTER});
    EXPECT_STREQ(path, "C:\\Opus\\Tamrk.Log");
    EXPECT_EQ(screen_text(12, 9, 64), "C:\\Opus\\Tamrk.Log" + std::string(47, ' '));
}

TEST_F(ItemEditor, EmptiedPathIsStoredEmpty) {
    std::snprintf(path, sizeof path, "%s", "abc");
    edit(1, {DEL, DEL, DEL, ENTER});
    EXPECT_STREQ(path, "");
    EXPECT_EQ(screen_text(12, 9, 64), std::string(64, ' '));
}

TEST_F(ItemEditor, EscapedPathEditKeepsTheOldValueAndClearsTheFillCells) {
    std::snprintf(path, sizeof path, "%s", "C:\\Old");
    edit(1, {"new", ESC});
    EXPECT_STREQ(path, "C:\\Old");
    // Compares the whole row of 74 cells: 9 of label, 6 of the old path and 59 blanks, with no
    // trace of the typed text.
    EXPECT_EQ(screen_text(3, 9, 74), " Lastus  C:\\Old" + std::string(59, ' '));
}

// A 64-cell field over a 64-byte path: it takes 63 characters, so that the path stays
// terminated and what the field shows after Enter is exactly what is stored.
TEST_F(ItemEditor, FullPathFieldTakesSixtyThreeCharacters) {
    path[0] = 0;
    const std::string typed(70, 'z');
    edit(1, {typed.c_str(), ENTER});
    EXPECT_EQ(std::strlen(path), 63u);
    EXPECT_EQ(path[63], 0);
    // The first z is capitalised when the text is stored, which leaves 62 small ones.
    EXPECT_EQ(std::string(path), "Z" + std::string(62, 'z'));
    EXPECT_EQ(screen_text(12, 9, 64), std::string(path) + " ");
    EXPECT_EQ(cell_char(76, 9), ' '); // the row's closing blank
    EXPECT_EQ(cell_char(77, 9), 179); // and the frame
}

TEST_F(ItemEditor, FullPathFieldInInsertMode) {
    std::string start(62, 'a');
    std::snprintf(path, sizeof path, "%s", start.c_str());
    // The 62 characters leave one free place below the limit of 63: b takes it, c and d are
    // refused, and no character is pushed off the end.
    edit(1, {RIGHT, INS, "bcd", ENTER}); // room for one more character only
    EXPECT_EQ(std::string(path), "Ab" + std::string(61, 'a'));
    EXPECT_EQ(std::strlen(path), 63u);
}

TEST_F(ItemEditor, NarrowStringFieldStoresExactlyWhatItShows) {
    // The string was longer than its field: the edit keeps its first four characters and
    // the stored text ends where the field does.
    std::snprintf(short_text, sizeof short_text, "%s", "abcdefghijklmnop");
    edit(3, {ENTER});
    EXPECT_STREQ(short_text, "Abcd");
    EXPECT_EQ(screen_text(3, 11, 19), " Short : Abcd      ");
}

TEST_F(ItemEditor, RowWithoutAFieldIsOnlyRedrawn) {
    number = 10;
    // The Xs stand where the item's text was, so the row reads correctly afterwards only if it was
    // drawn again.
    fill_char_row(3, 12, 20, NORMAL, 'X');
    fields.current = 4;
    edit_number_item(&fields); // returns without waiting for a key
    EXPECT_EQ(number, 10);
    EXPECT_EQ(screen_text(3, 12, 20), " No field here      ");
}

TEST_F(ToolkitTest, EditedRowKeepsTheBarInItsMenu) {
    int16_t value = 10;
    MenuItem rows[] = {
        {" &Other        ", ITEM_ACTION, nullptr, [](Window*) -> int16_t { return 0; }},
        {" &Poll : ** s  ", ITEM_NUMBER, &value, nullptr}};
    Window menu = {20, 5, 0, 2, 0, 0, KIND_MENU, 0, nullptr, nullptr, rows, nullptr, nullptr};
    top_window = &menu;
    // The p is the hot key that selects the second row and opens its field; the 7 then replaces
    // the 1 of "10".
    term.type("p7");
    term.key(ENTER);
    // Enter ends the edit but not the menu, which goes on to wait for another key and finds the
    // script empty.
    EXPECT_THROW(run_window(&menu), ScriptEnded);
    EXPECT_EQ(value, 70);
    EXPECT_EQ(menu.current, 1);
    EXPECT_EQ(screen_text(20, 6, 14), " Poll : 70 s  ");
    // All 14 cells, the edited field among them, must have the attribute of the selected row.
    EXPECT_EQ(attr_letters(20, 6, 14), std::string(14, 'O'));
    // The exception left the menu open, and it is a local variable, so it has to be closed before
    // the test returns.
    close_window(&menu);
}

} // namespace
