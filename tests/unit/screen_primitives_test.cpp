// The screen buffer's drawing operations, checked cell by cell, clipping included.
#include "test_support.h"

#include <cstring>
#include <vector>

namespace {

// Fills the screen with a recognisable pattern so that untouched cells can be checked.
void pattern_screen() {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        // Letters repeat every 26 cells and attributes every 251, and these share no factor, so no
        // two of the 2000 cells hold the same pair. Cell 251 has attribute 0 like cell 0, but the
        // letter 'R' instead of 'A'.
        screen_buffer[i * 2] = uint8_t('A' + i % 26);
        screen_buffer[i * 2 + 1] = uint8_t(i % 251);
    }
}

// A copy, not a view, so drawing done afterwards leaves it as it was.
std::vector<uint8_t> snapshot() {
    return {screen_buffer, screen_buffer + SCREEN_BYTES};
}

// The cells whose bytes differ between two snapshots, as (column, row) pairs.
std::vector<std::pair<int, int>> changed_cells(const std::vector<uint8_t>& before) {
    // Compares against the live buffer, so a cell rewritten with the bytes it already had is not
    // counted. Callers need a starting content that differs from what they draw.
    std::vector<std::pair<int, int>> cells;
    // The scan goes row by row, so a horizontal run is listed left to right and a vertical one top
    // to bottom.
    for (int i = 0; i < SCREEN_CELLS; ++i)
        if (before[i * 2] != screen_buffer[i * 2] || before[i * 2 + 1] != screen_buffer[i * 2 + 1])
            cells.emplace_back(i % SCREEN_COLS, i / SCREEN_COLS);
    return cells;
}

struct AttrFillCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool column; // fill_attr_col instead of fill_attr_row
    int16_t col, row, count;
    int first_col, first_row, cells; // expected run; cells 0 means nothing changes
};

class AttrFill : public ::testing::TestWithParam<AttrFillCase> {};

TEST_P(AttrFill, ChangesExactlyTheClippedRun) {
    const AttrFillCase& c = GetParam();
    // With every byte zero, an attribute of 0x5A shows up as a change in each cell filled, and a
    // character byte written by mistake shows too.
    std::memset(screen_buffer, 0, SCREEN_BYTES);
    auto before = snapshot();
    if (c.column)
        fill_attr_col(c.col, c.row, c.count, 0x5A);
    else
        fill_attr_row(c.col, c.row, c.count, 0x5A);
    auto cells = changed_cells(before);
    // Must stop the test on a mismatch, since the loop below indexes the list up to the expected
    // count.
    ASSERT_EQ(int(cells.size()), c.cells);
    for (int i = 0; i < c.cells; ++i) {
        int x = c.column ? c.first_col : c.first_col + i;
        int y = c.column ? c.first_row + i : c.first_row;
        EXPECT_EQ(cells[i], std::make_pair(x, y));
        EXPECT_EQ(cell_attr(x, y), 0x5A);
        EXPECT_EQ(cell_char(x, y), 0);
    }
}

// A run that starts on the screen is cut at the edge: 10 cells from column 75 leave columns 75 to
// 79, which is 5. A run that starts off the screen draws nothing, even where it would reach it, as
// 5 cells from column -1 would.
INSTANTIATE_TEST_SUITE_P(
    Clipping, AttrFill,
    ::testing::Values(AttrFillCase{"row_clipped_at_79", false, 75, 3, 10, 75, 3, 5},
                      AttrFillCase{"row_inside", false, 0, 0, 80, 0, 0, 80},
                      AttrFillCase{"row_25", false, 0, 25, 5, 0, 0, 0},
                      AttrFillCase{"row_minus_1", false, 0, -1, 5, 0, 0, 0},
                      AttrFillCase{"col_80", false, 80, 3, 5, 0, 0, 0},
                      AttrFillCase{"col_minus_1", false, -1, 3, 5, 0, 0, 0},
                      AttrFillCase{"column_to_bottom", true, 7, 20, 5, 7, 20, 5},
                      AttrFillCase{"column_row_25", true, 7, 25, 1, 0, 0, 0},
                      AttrFillCase{"column_row_minus_1", true, 7, -1, 3, 0, 0, 0},
                      AttrFillCase{"column_col_80", true, 80, 3, 3, 0, 0, 0},
                      AttrFillCase{"column_col_minus_1", true, -1, 3, 3, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenPrimitives, DrawFrameGeometry) {
    pattern_screen();
    auto before = snapshot();
    // The 3 counts the columns between the sides, while the 2 is the distance down to the bottom
    // row: corners fall in columns 0 and 4, rows 0 and 2.
    draw_frame(0, 0, 3, 2, 0x1E);
    EXPECT_EQ(screen_text(0, 0, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(cell_char(0, 1), 179);
    EXPECT_EQ(cell_char(4, 1), 179);
    EXPECT_EQ(screen_text(0, 2, 5), "\xC0\xC4\xC4\xC4\xD9");
    for (int x = 1; x <= 3; ++x) { // the inside is untouched
        EXPECT_EQ(cell_char(x, 1), before[(80 + x) * 2]);
        EXPECT_EQ(cell_attr(x, 1), before[(80 + x) * 2 + 1]);
    }
    // Two rows of 5 plus two side cells make 12.
    EXPECT_EQ(changed_cells(before).size(), 12u);
    for (auto [x, y] : changed_cells(before)) EXPECT_EQ(cell_attr(x, y), 0x1E);
}

TEST(ScreenPrimitives, InvertAttrFlipsBackgroundBits) {
    put_cell(5, 5, 0x1F, 'x');
    invert_attr(5, 5);
    // 0x1F with the bits of 0x70 flipped is 0x6F: the low four bits stay, and a second flip
    // restores the value.
    EXPECT_EQ(cell_attr(5, 5), 0x6F);
    invert_attr(5, 5);
    EXPECT_EQ(cell_attr(5, 5), 0x1F);
    EXPECT_EQ(cell_char(5, 5), 'x');
}

TEST(ScreenPrimitives, SaveAndRestoreBringBackEveryCell) {
    pattern_screen();
    auto before = snapshot();
    std::vector<uint8_t> saved(22 * 13 * 2);
    save_rect(29, 6, 22, 13, saved.data());
    // Wipes the rectangle along with the rest, so matching cells below can only come from the
    // saved bytes.
    fill_rect(0, 0, 80, 25, 0x07, ' ');
    restore_rect(29, 6, 22, 13, saved.data());
    for (int y = 6; y < 19; ++y)
        for (int x = 29; x < 51; ++x) {
            EXPECT_EQ(cell_char(x, y), before[(y * 80 + x) * 2]);
            EXPECT_EQ(cell_attr(x, y), before[(y * 80 + x) * 2 + 1]);
        }
    EXPECT_EQ(cell_char(28, 6), ' '); // outside the rectangle stays as drawn
}

// The saved bytes are the cells by their place in the buffer, as the screen addresses
// them: a column past the right edge is the next row's, and a place outside the buffer
// saves as zeros.
TEST(ScreenPrimitives, SaveTakesCellsByTheirPlaceInTheBuffer) {
    pattern_screen();
    const auto cells = snapshot();
    const struct {
        int col, row, width, height;
    } rects[] = {{29, 6, 22, 13}, {70, 3, 20, 2}, {0, 23, 80, 4}, {-5, 0, 10, 2}, {0, 0, 80, 25}};
    for (const auto& r : rects) {
        // Filled with a value other than zero, so that a place save_rect skips is not mistaken for
        // one it saved as zero.
        std::vector<uint8_t> saved(size_t(r.width * r.height * 2), 0xEE);
        save_rect(int16_t(r.col), int16_t(r.row), int16_t(r.width), int16_t(r.height),
                  saved.data());
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // From column 70 of row 3, the eleventh cell has index 320, which is column 0 of
                // row 4. From column -5 of row 0, the first five indexes are negative and expect
                // zeros.
                const int index = (r.row + y) * 80 + r.col + x;
                const bool inside = index >= 0 && index < 80 * 25;
                const size_t at = size_t((y * r.width + x) * 2);
                EXPECT_EQ(saved[at], inside ? cells[size_t(index * 2)] : 0)
                    << r.col << "," << r.row << " +" << x << "," << y;
                EXPECT_EQ(saved[at + 1], inside ? cells[size_t(index * 2 + 1)] : 0)
                    << r.col << "," << r.row << " +" << x << "," << y;
            }
    }
}

TEST(ScreenPrimitives, ZeroCountsWriteNothing) {
    pattern_screen();
    auto before = snapshot();
    put_string(3, 3, 0x07, "");
    fill_char_row(3, 3, 0, 0x07, 'z');
    fill_rect(3, 3, 10, 0, 0x07, 'z');
    EXPECT_TRUE(changed_cells(before).empty());
}

TEST(ScreenPrimitives, PutStringRunsOnToTheNextRow) {
    // Columns 78 and 79 take two letters; the third goes to index 240, the start of row 3.
    put_string(78, 2, 0x13, "abc");
    EXPECT_EQ(screen_text(78, 2, 2), "ab");
    EXPECT_EQ(cell_char(0, 3), 'c');
    EXPECT_EQ(cell_attr(0, 3), 0x13);
}

TEST(ScreenPrimitives, WritesOutsideTheBufferAreDropped) {
    pattern_screen();
    auto before = snapshot();
    put_string(79, 24, 0x07, "xyz"); // the first cell is the last of the screen
    // Row 25 starts at index 2000, just past the buffer, and the cell at column -1 below has index
    // -1.
    fill_char_row(0, 25, 5, 0x07, 'q');
    put_cell(-1, 0, 0x07, 'q');
    auto cells = changed_cells(before);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], std::make_pair(79, 24));
}

TEST(ScreenPrimitives, CursorPositionReadsBack) {
    // Two different values, so that a swapped column and row would be noticed.
    set_cursor_pos(12, 7);
    EXPECT_EQ(get_cursor_col(), 12);
    EXPECT_EQ(get_cursor_row(), 7);
}

} // namespace
