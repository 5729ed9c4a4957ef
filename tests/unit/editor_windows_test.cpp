// The static records of the windows that the editors open themselves.
#include "editors/editor_windows.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Cells a text takes on screen: every character but the markup "&" and "~".
int cells_of(const char* text) {
    // Markup makes this less than strlen: " &Bells  " has 9 characters but takes 8 cells.
    int cells = 0;
    for (const char* p = text; *p; ++p)
        if (*p != '&' && *p != '~') ++cells;
    return cells;
}

// What one window record must hold. A width of 0 is the value in the record itself; the bounds
// check then takes cells as the width on screen.
struct RecordCase {
    const char* name;
    const Window* window;
    int16_t left, top, width, height, kind;
    const char* help_topic;
    int cells; // of every row but separators
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorWindowRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(EditorWindowRecord, MatchesItsTable) {
    const RecordCase& c = GetParam();
    const Window& w = *c.window;
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.width, c.width);
    EXPECT_EQ(w.height, c.height);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_STREQ(w.help_topic, c.help_topic);
    // Nothing is set up first, so these fields are seen as the static record holds them when the
    // test runs: closed, and with none of the pointers set.
    EXPECT_EQ(w.current, 0);
    EXPECT_EQ(w.chosen, 0);
    EXPECT_EQ(w.is_open, 0);
    EXPECT_EQ(w.draw_hook, nullptr);
    EXPECT_EQ(w.saved_cells, nullptr);
    EXPECT_EQ(w.descriptions, nullptr);
    // A null pointer ends the test here, because the loop below reads height entries through it.
    ASSERT_NE(w.items, nullptr);
    for (int i = 0; i < w.height; ++i) {
        const MenuItem& item = w.items[i];
        EXPECT_EQ(item.data, nullptr);
        EXPECT_EQ(item.action, nullptr);
        // A separator's text is empty, so the cell count can't apply to it. Row 2 of menu_preview
        // takes this branch.
        if (item.type == ITEM_SEPARATOR) {
            EXPECT_STREQ(item.text, "") << "row " << i;
            continue;
        }
        EXPECT_EQ(item.type, ITEM_PLAIN) << "row " << i;
        EXPECT_EQ(cells_of(item.text), c.cells) << "row " << i;
    }
    // The frame and shadow stay on the screen.
    const int width = c.width ? c.width : c.cells;
    // ring_window comes closest to the right limit: its width is 0, so its 68 cells count, and 6 +
    // 68 + 1 is 75 of 79. color_grid comes closest to the lower one: 6 + 16 + 1 is 23 of 24.
    EXPECT_GE(w.left, 1);
    EXPECT_GE(w.top, 1);
    EXPECT_LE(w.left + width + 1, 79);
    EXPECT_LE(w.top + w.height + 1, 24);
}

INSTANTIATE_TEST_SUITE_P(
    Records, EditorWindowRecord,
    ::testing::Values(
        RecordCase{"ring_window", &ring_window, 6, 6, 0, 15, KIND_MENU, "ring_times", 68},
        RecordCase{"alarm_pick", &alarm_pick, 57, 11, 8, 4, KIND_PICK, "alarms", 8},
        RecordCase{"color_grid", &color_grid, 56, 6, 0, 16, KIND_MENU, "colors", 16},
        RecordCase{"menu_preview", &menu_preview, 10, 6, 0, 5, KIND_MENU, "testmenu", 15},
        RecordCase{"chat_preview", &chat_preview, 2, 6, 0, 7, KIND_MENU, "testchat", 26}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the raw text with its markup, so an index equals a screen cell only in rows without "&" or
// "~". Row 14 has five "&" and is therefore compared as a whole.
std::string ring_row(int i) {
    return ring_window.items[i].text;
}
// The cast keeps bytes above 0x7F, such as 0xDA, positive where char is signed; otherwise they
// would not equal the int constants in the tests.
uint8_t ring_cell(int row, int cell) {
    return uint8_t(ring_row(row)[cell]);
}

TEST(RingWindowRows, HourDigitsStandOverTheFirstHalfHourOfEachHour) {
    for (int hour = 0; hour < 24; ++hour) {
        // Hours 0 and 12 both give 12, and hour 13 gives 1. The two digits stand one above the
        // other: hour 10 has '1' in row 1 and '0' in row 2.
        const int label = hour % 12 == 0 ? 12 : hour % 12;
        // With two cells to the hour, hour 0 stands at cell 12, noon at 36 and hour 23 at 58.
        const int cell = 12 + 2 * hour;
        EXPECT_EQ(ring_cell(1, cell), label >= 10 ? '1' : ' ') << "hour " << hour;
        EXPECT_EQ(ring_cell(2, cell), '0' + label % 10) << "hour " << hour;
        EXPECT_EQ(ring_cell(1, cell + 1), ' ');
        EXPECT_EQ(ring_cell(2, cell + 1), ' ');
    }
    EXPECT_EQ(ring_row(0).find("AM"), 21u);
    EXPECT_EQ(ring_row(0).find("PM"), 45u);
    // Taking the rest of the row fixes its length as well: 62 + 6 is 68.
    EXPECT_EQ(ring_row(1).substr(62), "Alarm ");
    EXPECT_EQ(ring_row(2).substr(0, 12), " Day        ");
    EXPECT_EQ(ring_row(2).substr(62), "Type  ");
}

TEST(RingWindowRows, BoxAroundTheGrid) {
    for (int cell = 0; cell < 68; ++cell) {
        // Cells 11 and 60 are the sides of the box, around the 48 half-hour cells 12 to 59.
        uint8_t top = ring_cell(3, cell), bottom = ring_cell(11, cell);
        if (cell < 11 || cell > 60) {
            EXPECT_EQ(top, ' ');
            EXPECT_EQ(bottom, ' ');
        } else if (cell == 11) {
            EXPECT_EQ(top, 0xDA);
            EXPECT_EQ(bottom, 0xC0);
        } else if (cell == 36) { // over noon
            EXPECT_EQ(top, 0xC2);
            EXPECT_EQ(bottom, 0xC1);
        } else if (cell == 60) {
            EXPECT_EQ(top, 0xBF);
            EXPECT_EQ(bottom, 0xD9);
        } else {
            EXPECT_EQ(top, 0xC4) << cell;
            EXPECT_EQ(bottom, 0xC4) << cell;
        }
    }
}

TEST(RingWindowRows, DayRows) {
    const char* days[] = {" Sunday    ", " Monday    ", " Tuesday   ", " Wednesday ",
                          " Thursday  ", " Friday    ", " Saturday  "};
    // The days fill rows 4 to 10, between the box rows 3 and 11. The parts checked add up to the
    // full row: 11 + 1 + 48 + 1 + 7 = 68.
    for (int day = 0; day < 7; ++day) {
        const std::string row = ring_row(4 + day);
        EXPECT_EQ(row.substr(0, 11), days[day]);
        EXPECT_EQ(uint8_t(row[11]), 0xB3);
        EXPECT_EQ(row.substr(12, 48), std::string(48, ' '));
        EXPECT_EQ(uint8_t(row[60]), 0xB3);
        EXPECT_EQ(row.substr(61), " Phone ");
    }
    EXPECT_EQ(ring_row(12), std::string(68, ' '));
    EXPECT_EQ(ring_row(13), std::string(68, ' '));
    // 68 cells and five "&" make 73 characters.
    EXPECT_EQ(ring_row(14).size(), 73u);
    EXPECT_EQ(ring_row(14),
              " &Clear all  &Set all  &Quiet page  &Duplicate  &Alarm type              ");
}

TEST(EditorWindowTexts, ExactRows) {
    const char* alarms[] = {" &Bells  ", " &Phone  ", " &Flynt  ", " &Dive   "};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(alarm_pick.items[i].text, alarms[i]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::string(color_grid.items[i].text), std::string(16, '\xFE'));
    const char* menu[] = {" &Test menu ... ", " T&est menu ... ", "", " Te&st menu ... ",
                          " Tes&t menu ... "};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(menu_preview.items[i].text, menu[i]);
    EXPECT_EQ(menu_preview.items[2].type, ITEM_SEPARATOR);
    const char* chat[] = {" Sysop's name             ", " sysop's chat area        ",
                          "                          ", " Caller's name            ",
                          " caller's chat area       ", "                          ",
                          " Status bar: stat         "};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(chat_preview.items[i].text, chat[i]);
    EXPECT_EQ(std::strlen(chat_preview.items[6].text), 26u);
    // The search is case-sensitive, so it passes over "Stat" at cell 1.
    EXPECT_EQ(std::string(chat_preview.items[6].text).find("stat"), 13u);
}

} // namespace
