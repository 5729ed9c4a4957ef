// The color grid and its previews, driven by keys and clicks on the headless terminal.
#include "editors/color_editors.h"

#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "input/mouse.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"
#include "terminal/key_codes.h"
#include "test_support.h"
#include "ui/window.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The color grid's first cell and the menu and chat previews' positions.
constexpr int GRID_LEFT = 56, GRID_TOP = 6;
// These are the positions of the preview's text cells. Its frame lies one cell outside them, so
// the corner is at MENU_LEFT - 1, MENU_TOP - 1 and the right edge at MENU_LEFT + MENU_WIDTH.
constexpr int MENU_LEFT = 10, MENU_TOP = 6, MENU_WIDTH = 15;
constexpr int CHAT_LEFT = 2, CHAT_TOP = 6, CHAT_WIDTH = 26;

// Menu colors rows: 0 border, 1 normal, 2 highlight, 3 separator, 4 bar on, 5 bar off.
// Chat colors rows: 0 sysop, 1 caller, 2 separator, 3 label, 4 info, 5 multitasker.
Window submenu_on_row(int16_t row) {
    // Only the current row is filled in and the rest stays zero; the row is how an editor learns
    // which color to edit.
    Window w{};
    w.current = row;
    return w;
}

// Copies the bytes, so the result still holds the old screen after the editors draw over
// screen_buffer.
std::vector<uint8_t> snapshot() {
    return {screen_buffer, screen_buffer + SCREEN_BYTES};
}

// Runs the real editors against keys queued beforehand. When the queue is empty the terminal
// throws ScriptEnded out of the editor, which leaves its windows open and the screen as last
// painted, so a test can inspect a pick in progress. A test that needs the windows closed must end
// its script with a key or click that ends the pick.
class ColorEditorTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // A background that isn't blank, so a window that fails to put back what it covered shows
        // up in the byte comparisons.
        fill_rect(0, 0, 80, 25, 0x17, 0xB1);
        // The driver found and the pointer shown, as the main screen leaves it.
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        // Has to follow call 0: in the DOS mouse interface function 0 resets the driver with the
        // pointer hidden and function 1 shows it. The tests then expect mouse_pointer_level to be
        // back at 0, the level of the shown pointer.
        mouse_call(1);
    }
    // Runs the script until Enter, Esc or a right click ends the pick, or until the script
    // runs out with the grid still up.
    bool run_menu_editor(int16_t row) {
        Window w = submenu_on_row(row);
        try {
            // The editor hands back the submenu row it was given, whether the color was changed or
            // not.
            EXPECT_EQ(edit_menu_color(&w), row);
        } catch (const ScriptEnded&) {
            // The picker was still waiting for input, so the grid and preview stay open for the
            // caller's checks.
            return false;
        }
        return true;
    }
    // Same contract as run_menu_editor: true when the editor returned, false when the script ran
    // out first.
    bool run_chat_editor(int16_t row) {
        Window w = submenu_on_row(row);
        try {
            EXPECT_EQ(edit_chat_color(&w), row);
        } catch (const ScriptEnded&) {
            return false;
        }
        return true;
    }
    // Must be called before the editor runs, since the editor reads nothing but what is already
    // queued.
    void script(const std::vector<uint16_t>& keys) {
        for (uint16_t k : keys) term.key(k);
    }
    // x is the low half of the attribute (foreground) and y the high half (background).
    uint8_t grid_attr(int x, int y) { return cell_attr(GRID_LEFT + x, GRID_TOP + y); }
    // Every grid cell shows its attribute, the marked one inverted.
    void expect_grid_marked_at(int x, int y) {
        for (int gy = 0; gy < 16; ++gy)
            for (int gx = 0; gx < 16; ++gx) {
                // The mark flips the three background color bits and leaves bit 7 and the
                // foreground alone. Cell 14,1 holds 0x1E and shows 0x1E ^ 0x70 = 0x6E when marked.
                uint8_t want = uint8_t(gy * 16 + gx) ^ ((gx == x && gy == y) ? 0x70 : 0);
                // A failed ASSERT leaves only this helper, so one wrong cell is reported instead
                // of up to 256, and the calling test goes on.
                ASSERT_EQ(grid_attr(gx, gy), want) << "cell " << gx << "," << gy;
                ASSERT_EQ(cell_char(GRID_LEFT + gx, GRID_TOP + gy), 0xFE);
            }
        // The text cursor has to sit on the marked cell as well.
        EXPECT_EQ(cursor_col, GRID_LEFT + x);
        EXPECT_EQ(cursor_row, GRID_TOP + y);
    }
};

// With no keys queued the editor stops at its first read. 0x1E splits into column 14 (0xE) and row
// 1, and opening the grid must not alter the setting.
TEST_F(ColorEditorTest, GridStartsOnTheCurrentValue) {
    highlight_color = 0x1E;
    EXPECT_FALSE(run_menu_editor(2));
    EXPECT_EQ(color_grid.width, 16);
    expect_grid_marked_at(14, 1);
    EXPECT_EQ(highlight_color, 0x1E);
}

// The moves go 0x1E, 0x0E, 0xFE. No Enter is sent, so this also shows that each move writes the
// setting at once and not only when the pick is accepted.
TEST_F(ColorEditorTest, UpTwiceFrom0x1EWrapsToTheBottomRow) {
    highlight_color = 0x1E;
    script({KEY_CODE_UP, KEY_CODE_UP});
    EXPECT_FALSE(run_menu_editor(2));
    expect_grid_marked_at(14, 15);
    EXPECT_EQ(highlight_color, 0xFE);
}

// 0x013A is marked by its low byte 0x3A, column 10 and row 3. The high byte must survive as long
// as nothing is moved.
TEST_F(ColorEditorTest, WordAbove255StartsOnItsLowByte) {
    normal_color = 0x013A;
    EXPECT_FALSE(run_menu_editor(1));
    expect_grid_marked_at(10, 3);
    EXPECT_EQ(normal_color, 0x013A);
}

// One pick from start to end. The value 0xFFFF among the keys stands for a left click on the grid
// and is not sent as a key.
struct PickCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    uint16_t start;
    std::vector<uint16_t> keys; // ends the pick unless right_click_at_end
    bool right_click_at_end;
    uint16_t result;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of PickCase. Without it
// a failure prints the raw bytes of the struct.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class PickResult : public ColorEditorTest, public ::testing::WithParamInterface<PickCase> {};

// Queues the whole script first, then runs the editor on row 4, which edits bar_on_color. The
// comparison covers all 16 bits, so a lost or kept high byte is noticed.
TEST_P(PickResult, LeavesTheSettingAsTheSysopChose) {
    const PickCase& c = GetParam();
    bar_on_color = c.start;
    for (uint16_t k : c.keys) {
        // The same value as LEFT_CLICK, which is declared further down; the two must be changed
        // together.
        if (k == 0xFFFF)
            term.click(GRID_LEFT + 3, GRID_TOP + 3, 0); // a left click on the grid
        else
            term.key(k);
    }
    // The last argument picks the button: 0 for left, 1 for right.
    if (c.right_click_at_end) term.click(GRID_LEFT, GRID_TOP, 1);
    // False here means the script ran out with the picker still open, so the checks below would
    // look at an unfinished pick.
    ASSERT_TRUE(run_menu_editor(4));
    EXPECT_EQ(bar_on_color, c.result);
    EXPECT_FALSE(color_grid.is_open);
    EXPECT_FALSE(menu_preview.is_open);
}

constexpr uint16_t LEFT_CLICK = 0xFFFF;
const uint16_t KEY_X = ascii_key_code('x');
const uint16_t KEY_F2 = make_key(SCAN_F2, 0);

// Moves wrap within their own half of the byte: right from 0x1F gives 0x10, not 0x20, and down
// from 0xF3 gives 0x03. The first move drops the high byte (0x013A becomes 0x3B), while Esc brings
// back the whole word. The long Esc case passes through 0x0E, 0x0F, 0x00, 0x10 and 0x1F, so it
// ends away from 0x1E and the restore is visible.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickResult,
    ::testing::Values(
        PickCase{"enter_at_once_keeps", 0x1E, {KEY_CODE_ENTER}, false, 0x1E},
        PickCase{"enter_at_once_keeps_word_above_255", 0x013A, {KEY_CODE_ENTER}, false, 0x013A},
        PickCase{
            "up_twice_from_0x1e", 0x1E, {KEY_CODE_UP, KEY_CODE_UP, KEY_CODE_ENTER}, false, 0xFE},
        PickCase{"right_from_column_15_stays_in_row",
                 0x1F,
                 {KEY_CODE_RIGHT, KEY_CODE_ENTER},
                 false,
                 0x10},
        PickCase{
            "left_from_column_0_stays_in_row", 0x40, {KEY_CODE_LEFT, KEY_CODE_ENTER}, false, 0x4F},
        PickCase{"down_from_bottom_row", 0xF3, {KEY_CODE_DOWN, KEY_CODE_ENTER}, false, 0x03},
        PickCase{"move_from_word_above_255", 0x013A, {KEY_CODE_RIGHT, KEY_CODE_ENTER}, false, 0x3B},
        PickCase{"esc_restores_after_moves",
                 0x1E,
                 {KEY_CODE_UP, KEY_CODE_RIGHT, KEY_CODE_RIGHT, KEY_CODE_DOWN, KEY_CODE_LEFT,
                  KEY_CODE_ESC},
                 false,
                 0x1E},
        PickCase{
            "esc_restores_word_above_255", 0x013A, {KEY_CODE_DOWN, KEY_CODE_ESC}, false, 0x013A},
        PickCase{"right_click_restores", 0x1E, {KEY_CODE_UP, KEY_CODE_LEFT}, true, 0x1E},
        PickCase{
            "left_click_ignored", 0x1E, {KEY_CODE_DOWN, LEFT_CLICK, KEY_CODE_ENTER}, false, 0x2E},
        PickCase{"other_keys_ignored",
                 0x1E,
                 {KEY_F2, KEY_CODE_PGUP, KEY_X, KEY_CODE_HOME, KEY_CODE_ENTER},
                 false,
                 0x1E}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorEditorTest, LeavingPutsTheScreenBack) {
    auto before = snapshot();
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT, KEY_CODE_ENTER});
    ASSERT_TRUE(run_menu_editor(0));
    EXPECT_TRUE(std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) == 0);
    // Every hiding of the pointer during the pick must have been matched by a showing.
    EXPECT_EQ(mouse_pointer_level, 0);
}

TEST_F(ColorEditorTest, IgnoredKeysLeaveThePointerShown) {
    script({make_key(SCAN_F2, 0), KEY_CODE_PGUP, ascii_key_code('x')});
    EXPECT_FALSE(run_menu_editor(1));
    EXPECT_EQ(mouse_pointer_level, 0);
    // The start color is whatever the fixture left in normal_color, so the expected cell is worked
    // out from it: low four bits for the column, the next four for the row.
    expect_grid_marked_at(normal_color & 15, (normal_color >> 4) & 15);
}

// Rows 3 and 4 of the preview are the bar switched on and off. One step right turns 0x30 into
// 0x31, and the preview must follow before Enter is pressed, while the other bar row keeps 0x4E.
TEST_F(ColorEditorTest, MenuPreviewShowsTheBarRowsInTheColorsBeingChosen) {
    bar_on_color = 0x30;
    bar_off_color = 0x4E;
    script({KEY_CODE_RIGHT});
    EXPECT_FALSE(run_menu_editor(4));
    ASSERT_EQ(bar_on_color, 0x31);
    for (int i = 0; i < MENU_WIDTH; ++i) {
        EXPECT_EQ(cell_attr(MENU_LEFT + i, MENU_TOP + 3), 0x31);
        EXPECT_EQ(cell_attr(MENU_LEFT + i, MENU_TOP + 4), 0x4E);
    }
    EXPECT_EQ(screen_text(MENU_LEFT, MENU_TOP + 3, MENU_WIDTH), " Test menu ... ");
    // The other rows in the menu's own colors, the hot key highlighted.
    EXPECT_EQ(cell_attr(MENU_LEFT, MENU_TOP), normal_color);
    EXPECT_EQ(cell_attr(MENU_LEFT + 1, MENU_TOP), highlight_color);
    // 0xC4 is the horizontal line of the PC character set; the separator inside the menu takes the
    // border color, not the text color.
    EXPECT_EQ(cell_char(MENU_LEFT + 3, MENU_TOP + 2), 0xC4);
    EXPECT_EQ(cell_attr(MENU_LEFT + 3, MENU_TOP + 2), border_color);
}

TEST_F(ColorEditorTest, MenuPreviewFrameFollowsTheBorderColor) {
    border_color = 0x12;
    script({KEY_CODE_DOWN});
    EXPECT_FALSE(run_menu_editor(0));
    ASSERT_EQ(border_color, 0x22);
    // 0xDA is the top left corner of a single-line frame; it must already show the moved color,
    // 0x12 one row down being 0x22.
    EXPECT_EQ(cell_char(MENU_LEFT - 1, MENU_TOP - 1), 0xDA);
    EXPECT_EQ(cell_attr(MENU_LEFT - 1, MENU_TOP - 1), 0x22);
    EXPECT_EQ(cell_attr(MENU_LEFT + MENU_WIDTH, MENU_TOP + 5), 0x22);
}

TEST_F(ColorEditorTest, SeparatorRowOpensAndClosesThePreviewOnly) {
    auto before = snapshot();
    term.key(KEY_CODE_UP); // never read: there is no picker
    ASSERT_TRUE(run_menu_editor(3));
    EXPECT_TRUE(std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) == 0);
    // The queued key is still there, which shows that the editor returned without reading input.
    EXPECT_FALSE(term.script_done());
    EXPECT_GT(menu_preview.width, 0); // it was opened
}

TEST_F(ColorEditorTest, PreviewThatCannotOpenLeavesTheColorAlone) {
    normal_color = 0x1E;
    ASSERT_EQ(open_window(&menu_preview), 1); // already open: a second open fails
    // Taken with the preview already up, because a failed open must leave that earlier window
    // untouched as well.
    auto before = snapshot();
    script({KEY_CODE_UP, KEY_CODE_ENTER});
    ASSERT_TRUE(run_menu_editor(1));
    EXPECT_EQ(normal_color, 0x1E);
    EXPECT_FALSE(color_grid.is_open);
    EXPECT_TRUE(std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) == 0);
    // Both keys remain queued: the picker was never entered.
    EXPECT_FALSE(term.script_done());
}

// Calls pick_color directly, so no preview is involved and the grid is the only window whose
// opening fails. The unread keys show that it gave up before its input loop.
TEST_F(ColorEditorTest, GridThatCannotOpenLeavesTheColorAlone) {
    label_color = 0x2F;
    ASSERT_EQ(open_window(&color_grid), 1);
    script({KEY_CODE_UP, KEY_CODE_ENTER});
    pick_color(&label_color, PREVIEW_CHAT);
    EXPECT_EQ(label_color, 0x2F);
    EXPECT_FALSE(term.script_done());
}

// F1 asks for help and then repaints the preview; the mark is on its cell again. The
// picker is started over a preview that nobody painted yet, so the repaint shows; F2
// closes a help box if one came up and is ignored by the picker otherwise.
struct RepaintCase {
    const char* name;
    uint16_t first_key;
    bool repainted;
};

void PrintTo(const RepaintCase& c, std::ostream* os) {
    *os << c.name;
}

class PickerRepaint : public ColorEditorTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(PickerRepaint, MenuPreview) {
    const RepaintCase& c = GetParam();
    bar_on_color = 0x5A;
    bar_off_color = 0x6B;
    normal_color = 0x1E;
    // Opened after normal_color is set: the bar rows are expected in 0x1E until a repaint gives
    // them 0x5A and 0x6B.
    ASSERT_EQ(open_window(&menu_preview), 1);
    term.key(c.first_key);
    term.key(make_key(SCAN_F2, 0));
    // Neither key ends the pick, so the script has to run out, leaving the grid up for the checks
    // below.
    EXPECT_THROW(pick_color(&normal_color, PREVIEW_MENU), ScriptEnded);
    EXPECT_EQ(cell_attr(MENU_LEFT + 5, MENU_TOP + 3), c.repainted ? 0x5A : 0x1E);
    EXPECT_EQ(cell_attr(MENU_LEFT + 5, MENU_TOP + 4), c.repainted ? 0x6B : 0x1E);
    expect_grid_marked_at(14, 1);
    EXPECT_EQ(normal_color, 0x1E);
    EXPECT_EQ(mouse_pointer_level, 0);
}

TEST_P(PickerRepaint, ChatPreview) {
    const RepaintCase& c = GetParam();
    label_color = 0x4F;
    ASSERT_EQ(open_window(&chat_preview), 1);
    const uint8_t unpainted = cell_attr(CHAT_LEFT, CHAT_TOP);
    // If the blank window already had the label color, the check for a repaint could not tell the
    // two cases apart.
    ASSERT_NE(unpainted, 0x4F);
    term.key(c.first_key);
    term.key(make_key(SCAN_F2, 0));
    EXPECT_THROW(pick_color(&label_color, PREVIEW_CHAT), ScriptEnded);
    EXPECT_EQ(cell_attr(CHAT_LEFT, CHAT_TOP), c.repainted ? 0x4F : unpainted);
    EXPECT_EQ(screen_text(CHAT_LEFT + 17, CHAT_TOP, 7), c.repainted ? "MTASKER" : "       ");
    expect_grid_marked_at(15, 4);
}

INSTANTIATE_TEST_SUITE_P(Keys, PickerRepaint,
                         ::testing::Values(RepaintCase{"f1_repaints", KEY_CODE_F1, true},
                                           RepaintCase{"f2_does_not", make_key(SCAN_F2, 0), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The chat sketch: which color each cell of each row shows.
void expect_chat_preview() {
    const uint16_t row_colors[7] = {label_color, sysop_text_color,  sysop_text_color,
                                    label_color, caller_text_color, caller_text_color,
                                    label_color};
    for (int row = 0; row < 7; ++row)
        for (int i = 0; i < CHAT_WIDTH; ++i) {
            uint16_t want = row_colors[row];
            // Cells 17 to 23 hold the seven letters of MTASKER, and on the last row cells 13 to 16
            // hold "stat"; these runs keep their own colors inside a label row.
            if (row == 0 && i >= 17 && i < 24) want = mtasker_color;
            if (row == 6 && i >= 13 && i < 17) want = info_color;
            ASSERT_EQ(cell_attr(CHAT_LEFT + i, CHAT_TOP + row), uint8_t(want))
                << "row " << row << " cell " << i;
        }
    EXPECT_EQ(screen_text(CHAT_LEFT, CHAT_TOP, CHAT_WIDTH), " Sysop's name    MTASKER  ");
    EXPECT_EQ(screen_text(CHAT_LEFT, CHAT_TOP + 1, CHAT_WIDTH), " sysop's chat area        ");
    EXPECT_EQ(screen_text(CHAT_LEFT, CHAT_TOP + 3, CHAT_WIDTH), " Caller's name            ");
    EXPECT_EQ(screen_text(CHAT_LEFT, CHAT_TOP + 6, CHAT_WIDTH), " Status bar: stat         ");
}

// The five colors all differ, so a cell painted with the wrong setting can't pass by chance. No
// key is sent: the sketch must be complete before the first read.
TEST_F(ColorEditorTest, ChatPreviewIsPaintedAtOnce) {
    sysop_text_color = 0x1F;
    caller_text_color = 0x2F;
    label_color = 0x30;
    info_color = 0x4E;
    mtasker_color = 0x5D;
    EXPECT_FALSE(run_chat_editor(0));
    expect_chat_preview();
    expect_grid_marked_at(15, 1);
}

// Down and right take the label from 0x30 through 0x40 to 0x41. The multitasker and info runs lie
// on label rows, so repainting those rows must not cover them with the label color.
TEST_F(ColorEditorTest, ChangedLabelColorRepaintsLabelRowsOnly) {
    sysop_text_color = 0x1F;
    caller_text_color = 0x2F;
    label_color = 0x30;
    info_color = 0x4E;
    mtasker_color = 0x5D;
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT});
    EXPECT_FALSE(run_chat_editor(3));
    ASSERT_EQ(label_color, 0x41);
    expect_chat_preview();
    EXPECT_EQ(cell_attr(CHAT_LEFT, CHAT_TOP + 3), 0x41);
    EXPECT_EQ(cell_attr(CHAT_LEFT + 17, CHAT_TOP), 0x5D);
    EXPECT_EQ(cell_attr(CHAT_LEFT + 13, CHAT_TOP + 6), 0x4E);
}

// Pairs a submenu row with the setting it must change; the menu test below uses it too.
struct ChatRowCase {
    int16_t row;
    uint16_t* color;
};

// Row 2 is left out, being the separator. An editor that wrote to another row's setting would
// leave this one at 0x00 instead of 0x01.
TEST_F(ColorEditorTest, ChatRowsEditTheirOwnColors) {
    const ChatRowCase cases[] = {{0, &sysop_text_color},
                                 {1, &caller_text_color},
                                 {3, &label_color},
                                 {4, &info_color},
                                 {5, &mtasker_color}};
    for (const ChatRowCase& c : cases) {
        *c.color = 0x00;
        script({KEY_CODE_RIGHT, KEY_CODE_ENTER});
        // Each pass must end with its windows closed, or the next one could not open them; hence
        // the Enter in every script.
        ASSERT_TRUE(run_chat_editor(c.row));
        EXPECT_EQ(*c.color, 0x01) << "row " << c.row;
    }
}

// Row 3, the separator, is left out. One step down adds 16, so 0x00 becomes 0x10.
TEST_F(ColorEditorTest, MenuRowsEditTheirOwnColors) {
    const ChatRowCase cases[] = {{0, &border_color},
                                 {1, &normal_color},
                                 {2, &highlight_color},
                                 {4, &bar_on_color},
                                 {5, &bar_off_color}};
    for (const ChatRowCase& c : cases) {
        *c.color = 0x00;
        script({KEY_CODE_DOWN, KEY_CODE_ENTER});
        ASSERT_TRUE(run_menu_editor(c.row));
        EXPECT_EQ(*c.color, 0x10) << "row " << c.row;
    }
}

} // namespace

namespace {

// F1 in the picker asks for the "colors" topic, whatever the row of the submenu.
TEST_F(ColorEditorTest, F1ShowsTheColorsTopic) {
    ScratchDir dir;
    const std::string help = dir.file("help.hlp");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the file is opened for help. The first topic is a decoy that would show if help
    // followed the submenu instead of the picker.
    std::ofstream(help) << ":testmenu00 2 16 20 1\n wrong topic\n"
                           ":colors00 2 16 20 1\n the colors help\n";
    open_help_file(help.c_str());
    ASSERT_NE(help_file, nullptr);
    term.key(KEY_CODE_F1);
    EXPECT_FALSE(run_menu_editor(4));
    ASSERT_TRUE(help_window.is_open);
    EXPECT_EQ(screen_text(2, 16, 16), " the colors help");
    // Help opens over the picker without ending the pick.
    EXPECT_TRUE(color_grid.is_open);
}

} // namespace
