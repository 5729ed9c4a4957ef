// Item texts, fields and separators, window frames and shadows, opening and closing.
#include "toolkit_support.h"

#include <string>

namespace {

// ---- item text and markup ----

struct MarkupCase {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // within the suite and hold only letters, digits and underscores.
    const char* name;
    const char* text;
    const char* cells;   // what the row shows
    const char* letters; // its attributes
};

// Each case draws one plain text and compares both planes of the row. In the letter strings N
// stands for the normal color, H for the highlight and B for the border.
class Markup : public ToolkitTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(Markup, DrawsCellsAndColors) {
    const MarkupCase& c = GetParam();
    pattern_screen();
    // Counted from the expected cells, not from the text, since markup signs take no cell: "ab~"
    // has three characters but n is 2.
    const int n = int(std::strlen(c.cells));
    // Read after the pattern is laid and before the drawing, so a stray sign or blank drawn one
    // cell too far shows as a change in this cell.
    const uint8_t after_char = cell_char(5 + n, 3), after_attr = cell_attr(5 + n, 3);
    draw_item_text(5, 3, 0, c.text, ITEM_PLAIN, nullptr);
    EXPECT_EQ(screen_text(5, 3, n), c.cells);
    EXPECT_EQ(attr_letters(5, 3, n), c.letters);
    EXPECT_EQ(cell_char(5 + n, 3), after_char); // nothing drawn past the text
    EXPECT_EQ(cell_attr(5 + n, 3), after_attr);
}

// A tilde switches the highlight and an ampersand highlights just the next cell; a sign right
// after either is drawn as a character. In "a~~b~c" the first tilde turns the highlight on, the
// second is drawn highlighted, b follows highlighted, and the third turns it off before c: cells
// "a~bc", letters NHHN. In "x&&y" the second ampersand is the highlighted cell.
INSTANTIATE_TEST_SUITE_P(
    Texts, Markup,
    ::testing::Values(MarkupCase{"not_implemented", "   ~Function Not Implemented~   ",
                                 "   Function Not Implemented   ",
                                 "NNNHHHHHHHHHHHHHHHHHHHHHHHHNNN"},
                      MarkupCase{"exit_and_abandon", " &Exit and abandon  ", " Exit and abandon  ",
                                 "NHNNNNNNNNNNNNNNNNN"},
                      MarkupCase{"hot_key_mid_word", " S&elect", " Select", "NNHNNNN"},
                      MarkupCase{"highlight_after_tilde_is_a_character", "a~~b~c", "a~bc", "NHHN"},
                      MarkupCase{"ampersand_after_ampersand", "x&&y", "x&y", "NHN"},
                      MarkupCase{"markup_sign_at_end_draws_nothing", "ab~", "ab", "NN"},
                      MarkupCase{"stars_drawn_in_plain_row", " **", " **", "NNN"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    int16_t value;
    const char* field; // the two field cells
};

class NumberField : public ToolkitTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberField, ShowsTheNumberCutOrBlankedToTheRun) {
    int16_t value = GetParam().value;
    pattern_screen();
    // The ampersand takes no cell, so 23 characters fill 22 cells. The label covers cells 0 to 14,
    // which puts the two stars at columns 25 and 26.
    draw_item_text(10, 5, 22, " &Poll period : ** sec ", ITEM_NUMBER, &value);
    EXPECT_EQ(screen_text(10, 5, 22), std::string(" Poll period : ") + GetParam().field + " sec ");
    EXPECT_EQ(attr_letters(10, 5, 22), "NHNNNNNNNNNNNNNNNNNNNN");
}

// The digits start at the left of the run. A short number is padded with blanks, so 5 shows as "5
// ", and a long one keeps its leading characters: 123 shows as "12" and -32768 as "-3".
INSTANTIATE_TEST_SUITE_P(Values, NumberField,
                         ::testing::Values(NumberCase{5, "5 "}, NumberCase{123, "12"},
                                           NumberCase{-7, "-7"}, NumberCase{0, "0 "},
                                           NumberCase{-32768, "-3"}));

// The label gives 9 cells once the ampersand is dropped; 64 stars and one closing blank bring the
// row to 74.
const std::string PATH_ROW = " &Lastus  " + std::string(64, '*') + " "; // 74 cells

TEST_F(ToolkitTest, StringFieldShowsPathAndBlanksTheRest) {
    char path[PATH_SIZE] = "C:\\Opus\\Xy";
    draw_item_text(3, 8, 74, PATH_ROW.c_str(), ITEM_STRING, path);
    // 9 label cells, 10 of path and 55 blanks make 74. The blanks must replace the unused stars,
    // which would otherwise stay visible.
    EXPECT_EQ(screen_text(3, 8, 74), " Lastus  C:\\Opus\\Xy" + std::string(55, ' '));
    EXPECT_EQ(attr_letters(3, 8, 74), "NH" + std::string(72, 'N'));
}

TEST_F(ToolkitTest, EmptyOrMissingStringBlanksTheWholeField) {
    char empty[PATH_SIZE] = "";
    // The casts give both list elements one type; an array and a bare nullptr would not deduce to
    // a common initializer list.
    for (const void* data : {static_cast<const void*>(empty), static_cast<const void*>(nullptr)}) {
        pattern_screen();
        draw_item_text(3, 8, 74, PATH_ROW.c_str(), ITEM_STRING, data);
        // The 65 blanks are the 64 field cells and the row's own closing blank. The pattern is
        // laid anew for each pass, so the second cannot succeed on blanks left by the first.
        EXPECT_EQ(screen_text(3, 8, 74), " Lastus  " + std::string(65, ' '));
    }
}

// A single star marks where the string starts, not how long it may be. The star is cell 8, so the
// 11 characters cover cells 8 to 18 and the row's last two blanks remain.
TEST_F(ToolkitTest, LongerStringStandsOverTheTextAfterAOneCellField) {
    char date[] = "Dec 22 2026";
    draw_item_text(2, 2, 20, " Built: *            ", ITEM_STRING, date);
    EXPECT_EQ(screen_text(2, 2, 21), " Built: Dec 22 2026  ");
}

// Having a variable is not enough: the run of stars says where the value goes, and without one the
// value is left undrawn.
TEST_F(ToolkitTest, FieldItemWithoutStarsDrawsItsTextOnly) {
    int16_t value = 42;
    char text[] = "abc";
    draw_item_text(0, 0, 8, " Number ", ITEM_NUMBER, &value);
    EXPECT_EQ(screen_text(0, 0, 8), " Number ");
    draw_item_text(0, 1, 8, " String ", ITEM_STRING, text);
    EXPECT_EQ(screen_text(0, 1, 8), " String ");
}

// Here both the variable and the stars are present, yet the stars stay as text because the row
// starts with a letter.
TEST_F(ToolkitTest, FieldIsDrawnOnlyInRowsThatBeginWithASpace) {
    int16_t value = 7;
    draw_item_text(0, 0, 6, "Val **", ITEM_NUMBER, &value);
    EXPECT_EQ(screen_text(0, 0, 6), "Val **");
}

// The caller passes the first inner column and the inner width. The tees land one cell outside on
// each side, at 30 - 1 = 29 and 30 + 19 = 49, replacing the frame's vertical line there; columns
// 28 and 50 must stay untouched.
TEST_F(ToolkitTest, SeparatorDrawsTeesOnTheFrame) {
    pattern_screen();
    const uint8_t left_char = cell_char(28, 9), right_char = cell_char(50, 9);
    draw_item_text(30, 9, 19, "", ITEM_SEPARATOR, nullptr);
    EXPECT_EQ(cell_char(29, 9), 195);
    EXPECT_EQ(screen_text(30, 9, 19), std::string(19, '\xC4'));
    EXPECT_EQ(cell_char(49, 9), 180);
    EXPECT_EQ(attr_letters(29, 9, 21), std::string(21, 'B'));
    EXPECT_EQ(cell_char(28, 9), left_char);
    EXPECT_EQ(cell_char(50, 9), right_char);
}

TEST_F(ToolkitTest, RecolorGivesBackTheMarkupColors) {
    int16_t value = 5;
    const char* text = " &Poll ~period~ : ** sec ";
    draw_item_text(10, 5, 22, text, ITEM_NUMBER, &value);
    const std::string chars = screen_text(10, 5, 22), letters = attr_letters(10, 5, 22);
    // Paints over the row's colors as the selection bar does. recolor_item then gets only the
    // text, neither width nor value, so it has to rebuild the colors from the markup and leave the
    // drawn 5 in place.
    fill_attr_row(10, 5, 22, BAR_ON);
    recolor_item(10, 5, text);
    EXPECT_EQ(screen_text(10, 5, 22), chars);
    EXPECT_EQ(attr_letters(10, 5, 22), letters);
    // Checked against a literal as well, because comparing the two drawings alone would pass if
    // both had the same wrong colors.
    EXPECT_EQ(letters, "NHNNNNHHHHHHNNNNNNNNNN");
}

TEST_F(ToolkitTest, RecolorOfASeparatorChangesNothing) {
    pattern_screen();
    auto before = snapshot();
    recolor_item(30, 9, "");
    EXPECT_TRUE(screen_equals(before));
}

// ---- opening and closing ----

MenuItem ten_rows[] = {
    {" &Exit and abandon  ", ITEM_EXIT, nullptr, nullptr},
    {" &Menu colors...    ", ITEM_PLAIN, nullptr, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Quit and save     ", ITEM_PLAIN, nullptr, nullptr},
    {" Row four           ", ITEM_PLAIN, nullptr, nullptr},
    {" Row five           ", ITEM_PLAIN, nullptr, nullptr},
    {" Row six            ", ITEM_PLAIN, nullptr, nullptr},
    {" Row seven          ", ITEM_PLAIN, nullptr, nullptr},
    {" Row eight          ", ITEM_PLAIN, nullptr, nullptr},
    {" Row nine           ", ITEM_PLAIN, nullptr, nullptr},
};

// Width 0 leaves the width to open_window, which sets 19, the cells of the first row without its
// ampersand. The object is shared by several tests, so a test that opens it must close it again.
Window big_window = {30, 7,       0,       10,       0,       0,      KIND_MENU,
                     0,  nullptr, nullptr, ten_rows, nullptr, nullptr};

// The positions all follow from left 30, top 7, width 19 and height 10. The frame takes one cell
// on each side, columns 29 to 49 and rows 6 to 17, and the shadow adds one column and one row. The
// saved block is therefore 19 + 3 = 22 by 10 + 3 = 13 cells.
TEST_F(ToolkitTest, OpenWindowGeometryFrameShadowAndSavedCells) {
    pattern_screen();
    auto before = snapshot();
    ASSERT_EQ(open_window(&big_window), 1);
    EXPECT_EQ(big_window.width, 19);
    EXPECT_EQ(big_window.is_open, 1);
    ASSERT_NE(big_window.saved_cells, nullptr);

    // The saved cells are the 22 x 13 cells from (29, 6), row after row.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 22; ++x) {
            // Screen rows are 80 cells apart but saved rows only 22, and both keep two bytes for a
            // cell, character first and attribute second.
            int index = (6 + y) * 80 + 29 + x;
            ASSERT_EQ(big_window.saved_cells[(y * 22 + x) * 2], before[index * 2]);
            ASSERT_EQ(big_window.saved_cells[(y * 22 + x) * 2 + 1], before[index * 2 + 1]);
        }

    // Frame corners and edges.
    EXPECT_EQ(cell_char(29, 6), 218);
    EXPECT_EQ(cell_char(49, 6), 191);
    EXPECT_EQ(cell_char(29, 17), 192);
    EXPECT_EQ(cell_char(49, 17), 217);
    EXPECT_EQ(cell_char(29, 10), 179);
    EXPECT_EQ(attr_letters(29, 6, 21), std::string(21, 'B'));
    // Rows, the separator's tees.
    EXPECT_EQ(screen_text(30, 7, 19), " Exit and abandon  ");
    EXPECT_EQ(cell_char(29, 9), 195);
    EXPECT_EQ(cell_char(49, 9), 180);
    EXPECT_EQ(cursor_col, 30);
    EXPECT_EQ(cursor_row, 7);

    // The shadow: row 18 from column 31 to 50 and column 50 from row 7 to 17, characters
    // kept.
    for (int x = 0; x < 80; ++x) {
        // The shadow starts two columns right of the frame's left edge and ends one past its right
        // edge. Comparing for equality tests both directions: cells outside the range must not
        // have the shadow color, so the pattern may not hold it there.
        bool shadow = x >= 31 && x <= 50;
        EXPECT_EQ(cell_attr(x, 18) == SHADOW_ATTR, shadow) << "column " << x;
        EXPECT_EQ(cell_char(x, 18), before[(18 * 80 + x) * 2]);
    }
    for (int y = 0; y < 25; ++y) {
        // Begins one row below the frame's top and includes the corner cell in row 18, which the
        // loop above covers too.
        bool shadow = y >= 7 && y <= 18;
        EXPECT_EQ(cell_attr(50, y) == SHADOW_ATTR, shadow) << "row " << y;
        EXPECT_EQ(cell_char(50, y), before[(y * 80 + 50) * 2]);
    }
    EXPECT_NE(cell_attr(30, 18), SHADOW_ATTR);
    EXPECT_NE(cell_attr(51, 18), SHADOW_ATTR);
    EXPECT_NE(cell_attr(50, 6), SHADOW_ATTR);

    // Must bring back the shadow's cells along with the frame and the inside, hence the comparison
    // of the whole screen.
    close_window(&big_window);
    EXPECT_EQ(big_window.is_open, 0);
    EXPECT_EQ(big_window.saved_cells, nullptr);
    EXPECT_EQ(big_window.width, 19); // computed once, kept for the next opening
    EXPECT_TRUE(screen_equals(before));
}

TEST_F(ToolkitTest, OpenTwiceAndCloseTwice) {
    pattern_screen();
    auto before = snapshot();
    ASSERT_EQ(open_window(&big_window), 1);
    // A second opening that saved again would store the window's own picture in place of the cells
    // beneath it, and closing could no longer bring those back. The unchanged pointer and screen
    // show that it did nothing.
    uint8_t* saved = big_window.saved_cells;
    auto opened = snapshot();
    EXPECT_EQ(open_window(&big_window), 0);
    EXPECT_EQ(big_window.saved_cells, saved);
    EXPECT_TRUE(screen_equals(opened));

    close_window(&big_window);
    EXPECT_TRUE(screen_equals(before));
    // With the window closed, a second close has nothing to restore, so text drawn in its place
    // since then must survive.
    put_string(30, 7, 0x42, "drawn after closing");
    auto later = snapshot();
    close_window(&big_window);
    EXPECT_TRUE(screen_equals(later));
}

TEST_F(ToolkitTest, OpenAndCloseLeaveThePointerAsItWas) {
    use_mouse();
    mouse_call(1);
    // Compared with the level found here, not with a fixed number. Any hide done while opening or
    // closing needs its matching show, or the level drifts with each window.
    const int16_t level = mouse_pointer_level;
    ASSERT_EQ(open_window(&big_window), 1);
    EXPECT_EQ(mouse_pointer_level, level);
    close_window(&big_window);
    EXPECT_EQ(mouse_pointer_level, level);
}

TEST_F(ToolkitTest, WindowWithoutItemsIsBlankInBorderColor) {
    Window blank = {10, 4,       12,      3,       0,       0,      KIND_MESSAGE,
                    0,  nullptr, nullptr, nullptr, nullptr, nullptr};
    pattern_screen();
    ASSERT_EQ(open_window(&blank), 1);
    // A width that is given is kept; only 0 asks for one to be computed.
    EXPECT_EQ(blank.width, 12);
    for (int y = 4; y < 7; ++y) {
        EXPECT_EQ(screen_text(10, y, 12), std::string(12, ' '));
        EXPECT_EQ(attr_letters(10, y, 12), std::string(12, 'B'));
    }
    EXPECT_EQ(cursor_col, 22); // the frame's bottom-right corner
    EXPECT_EQ(cursor_row, 7);
    EXPECT_EQ(cell_char(22, 7), 217);
    close_window(&blank);
}

// A refusal returns 0, the same value as for a window that is already open; is_open tells the two
// apart. Nothing may be saved or drawn before the size is refused.
TEST_F(ToolkitTest, WindowWithNegativeSizeIsNotOpened) {
    Window bad = {10, 4, -5, 3, 0, 0, KIND_MESSAGE, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    pattern_screen();
    auto before = snapshot();
    EXPECT_EQ(open_window(&bad), 0);
    EXPECT_EQ(bad.is_open, 0);
    EXPECT_EQ(bad.saved_cells, nullptr);
    EXPECT_TRUE(screen_equals(before));
}

TEST_F(ToolkitTest, NestedWindowsRestoreInReverseOrder) {
    MenuItem row[] = {{" Small ", ITEM_PLAIN, nullptr, nullptr}};
    // Seven cells wide and one row high, so with frame and shadow it covers columns 34 to 43 and
    // rows 8 to 11, wholly inside the big window. What it saves is part of the big window's
    // picture, which is why it has to close first: restored later, those cells would reappear on
    // the bare screen.
    Window small = {35, 9, 0, 1, 0, 0, KIND_MENU, 0, nullptr, nullptr, row, nullptr, nullptr};
    pattern_screen();
    auto before = snapshot();
    ASSERT_EQ(open_window(&big_window), 1);
    auto big_open = snapshot();
    ASSERT_EQ(open_window(&small), 1);
    close_window(&small);
    EXPECT_TRUE(screen_equals(big_open));
    close_window(&big_window);
    EXPECT_TRUE(screen_equals(before));
}

TEST_F(ToolkitTest, RedrawWindowUsesTheCurrentColors) {
    ASSERT_EQ(open_window(&big_window), 1);
    normal_color = 0x2A;
    border_color = 0x2B;
    EXPECT_EQ(redraw_window(&big_window), 0);
    EXPECT_EQ(cell_attr(29, 6), 0x2B);
    EXPECT_EQ(cell_attr(30, 7), 0x2A);
    // Column 31 is the hot key E. Its color was not changed above, so it keeps the highlight while
    // the cells around it take the new colors.
    EXPECT_EQ(cell_attr(31, 7), HIGHLIGHT);
    EXPECT_EQ(cell_attr(35, 9), 0x2B); // the separator
    close_window(&big_window);
}

// ---- print_at ----

TEST_F(ToolkitTest, PrintAtFormatsAndWrites) {
    // The result is the number of characters written after formatting: %03d turns 32 into "032",
    // and "3.032" is five.
    EXPECT_EQ(print_at(22, 16, HIGHLIGHT, "%d.%03d", 3, 32), 5);
    EXPECT_EQ(screen_text(22, 16, 5), "3.032");
    EXPECT_EQ(attr_letters(22, 16, 5), "HHHHH");
    EXPECT_EQ(print_at(0, 2, NORMAL, "| Editing file %-10s|", "a.inf"), 26);
    EXPECT_EQ(screen_text(0, 2, 26), "| Editing file a.inf     |");
}

TEST_F(ToolkitTest, PrintAtCutsAResultLongerThan511Characters) {
    pattern_screen();
    const std::string long_text(700, 'x');
    EXPECT_EQ(print_at(0, 0, NORMAL, "%s", long_text.c_str()), 511);
    EXPECT_EQ(screen_text(0, 0, 80), std::string(80, 'x'));
    // Text runs on from row to row. Character 510, the last one written, stands at column 30 of
    // row 6, and the next cell must still show the pattern.
    EXPECT_EQ(cell_char(510 % 80, 510 / 80), 'x');
    EXPECT_NE(cell_char(511 % 80, 511 / 80), 'x');
}

} // namespace

namespace {

// ---- a redraw copied back ----

// A menu of four rows, each as wide as the window (12 cells), in buffers of its own that a
// case may change in place, as the program's own texts may be.
struct KeptMenu {
    // Without markup signs the three texts are 12 cells each, the window's width. The spare room
    // in each buffer lets a case write a longer text. The items point into these buffers, so a
    // copied KeptMenu would still refer to the original's texts.
    char rows[4][24] = {" &Alpha      ", " B~et~a       ", "", " &Gamma  ~x~   "};
    MenuItem items[4] = {{rows[0], ITEM_ACTION, nullptr, nullptr},
                         {rows[1], ITEM_ACTION, nullptr, nullptr},
                         {rows[2], ITEM_SEPARATOR, nullptr, nullptr},
                         {rows[3], ITEM_ACTION, nullptr, nullptr}};
    // Same texts, types and variables at another address, so a case can change the window's item
    // array and nothing else. Declared after items because it copies them.
    MenuItem other_items[4] = {items[0], items[1], items[2], items[3]};
    char field[8] = "abc";
    Window w = {10, 5, 12, 4, 0, 0, KIND_MENU, 0, redraw_window, nullptr, items, nullptr, nullptr};
};

struct KeptCase {
    const char* name;
    void (*change)(KeptMenu& m);
    bool copied;      // the redraw after the change copies the kept cells
    bool copied_next; // and the one after that
};

// Cells unlike any the menu draws, all over the screen.
void scribble_screen(int seed) {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        // The seed shifts the characters, so two screens whose seeds differ by less than 23 differ
        // in every cell, and a cell left over from an earlier screen shows up.
        screen_buffer[i * 2] = uint8_t('a' + (i + seed) % 23);
        screen_buffer[i * 2 + 1] = uint8_t(0x41 + (i * 7 + seed) % 97);
    }
}

class KeptRedraws : public ToolkitTest, public ::testing::WithParamInterface<KeptCase> {
  protected:
    // A redraw from the screen as it is, against the whole drawing from the same screen:
    // the same cells all over. Returns whether the redraw copied kept cells.
    bool redraw_matches_whole_drawing(Window* w) {
        const std::vector<uint8_t> before = snapshot();
        const long copies = window_redraws_copied;
        redraw_window(w);
        // Taken before the whole drawing runs, so the answer depends on redraw_window alone.
        const bool copied = window_redraws_copied != copies;
        const std::vector<uint8_t> redrawn = snapshot();
        // Both drawings must start from the same screen; otherwise cells that neither of them
        // writes could differ in the comparison.
        std::memcpy(screen_buffer, before.data(), SCREEN_BYTES);
        draw_window_whole(w);
        EXPECT_TRUE(screen_equals(redrawn)) << (copied ? "copied" : "drawn");
        // Leaves the screen as the redraw made it, as if the comparison drawing had not happened.
        std::memcpy(screen_buffer, redrawn.data(), SCREEN_BYTES);
        return copied;
    }
};

// The first redraw draws everything and keeps the cells, the change follows, and two more redraws
// show whether the kept cells were used. Scribbling before each one means a redraw cannot succeed
// by leaving the old picture standing.
TEST_P(KeptRedraws, EndAsTheWholeDrawingDoes) {
    const KeptCase& c = GetParam();
    KeptMenu m;
    pattern_screen();
    EXPECT_FALSE(redraw_matches_whole_drawing(&m.w)); // nothing kept yet
    c.change(m);
    scribble_screen(1);
    EXPECT_EQ(redraw_matches_whole_drawing(&m.w), c.copied);
    scribble_screen(2);
    EXPECT_EQ(redraw_matches_whole_drawing(&m.w), c.copied_next);
}

// The expected pairs form three groups. True, true: the change does not touch what the menu draws
// from. False, true: the kept cells no longer fit, so one whole drawing replaces them and the next
// redraw copies again. False, false: the menu cannot be kept at all, because a row is not exactly
// 12 cells, a row has a field, or the frame leaves the screen. With left at 68 the right edge
// would be column 68 + 12 = 80, one past the last.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptRedraws,
    ::testing::Values(
        KeptCase{"nothing", [](KeptMenu&) {}, true, true},
        KeptCase{"the_bar_over_a_row", [](KeptMenu&) { fill_attr_row(10, 6, 12, int16_t(BAR_ON)); },
                 true, true},
        KeptCase{"normal_color", [](KeptMenu&) { normal_color = 0x2A; }, false, true},
        KeptCase{"highlight_color", [](KeptMenu&) { highlight_color = 0x2C; }, false, true},
        KeptCase{"border_color", [](KeptMenu&) { border_color = 0x2D; }, false, true},
        KeptCase{"a_character_in_place", [](KeptMenu& m) { m.rows[1][1] = 'X'; }, false, true},
        KeptCase{"the_hot_key_in_place",
                 [](KeptMenu& m) { std::memcpy(m.rows[0], " A&lpha      ", 14); }, false, true},
        KeptCase{"a_row_made_a_separator", [](KeptMenu& m) { m.items[1].type = ITEM_SEPARATOR; },
                 false, true},
        KeptCase{"a_separator_made_a_row",
                 [](KeptMenu& m) {
                     // Twelve characters and the terminator: the new row fits the window exactly,
                     // so after one whole drawing the menu can be copied again.
                     std::memcpy(m.rows[2], " Delta      ", 13);
                     m.items[2].type = ITEM_ACTION;
                 },
                 false, true},
        KeptCase{"moved_left", [](KeptMenu& m) { m.w.left = 11; }, false, true},
        KeptCase{"moved_up", [](KeptMenu& m) { m.w.top = 4; }, false, true},
        KeptCase{"other_rows_of_the_same_texts", [](KeptMenu& m) { m.w.items = m.other_items; },
                 false, true},
        KeptCase{"a_row_fewer", [](KeptMenu& m) { m.w.height = 3; }, false, true},
        KeptCase{"a_row_shorter_than_the_window",
                 [](KeptMenu& m) { std::memcpy(m.rows[1], " Beta", 6); }, false, false},
        KeptCase{"a_row_longer_than_the_window",
                 [](KeptMenu& m) { std::memcpy(m.rows[1], " Beta         ", 15); }, false, false},
        KeptCase{"a_field_row",
                 [](KeptMenu& m) {
                     // This text is also 12 cells wide, so it is the field and not the width that
                     // rules out copying.
                     std::memcpy(m.rows[1], " Name  **** ", 13);
                     m.items[1] = {m.rows[1], ITEM_STRING, m.field, nullptr};
                 },
                 false, false},
        KeptCase{"on_the_top_row", [](KeptMenu& m) { m.w.top = 0; }, false, false},
        KeptCase{"against_the_right_edge", [](KeptMenu& m) { m.w.left = 68; }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, AKeptRedrawFollowsItsWindowAmongOthers) {
    // More windows than are kept, each redrawn twice in turn: every redraw still ends as
    // the whole drawing would, whichever window's cells were let go.
    KeptMenu menus[6];
    for (int i = 0; i < 6; ++i) {
        // The steps make neighboring windows overlap, yet all six stay clear of the top row and
        // the right edge, where nothing would be copied. The last has its frame's right side at
        // column 62 + 12 = 74.
        menus[i].w.left = int16_t(2 + i * 12);
        menus[i].w.top = int16_t(2 + i * 3);
        // Gives each menu its own letter, K to P, in the second row, so cells copied from another
        // window's picture would show.
        menus[i].rows[1][1] = char('K' + i);
    }
    for (int round = 0; round < 3; ++round)
        for (int turn = 0; turn < 12; ++turn) {
            KeptMenu& m = menus[turn / 2]; // each twice in a row
            scribble_screen(round * 12 + turn);
            // The same comparison as in redraw_matches_whole_drawing, but without expecting a copy
            // from any particular redraw, since that depends on which windows are still kept.
            const std::vector<uint8_t> before = snapshot();
            redraw_window(&m.w);
            const std::vector<uint8_t> redrawn = snapshot();
            std::memcpy(screen_buffer, before.data(), SCREEN_BYTES);
            draw_window_whole(&m.w);
            EXPECT_TRUE(screen_equals(redrawn)) << "round " << round;
        }
    // Without this check the test would also pass if every redraw were a whole drawing.
    EXPECT_GT(window_redraws_copied, 0);
}

} // namespace
