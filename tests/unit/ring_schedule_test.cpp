// The ring schedule editor's grid, time line, alarms and the rows that change whole days.
#include "editors/ring_schedule.h"

#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "input/mouse.h"
#include "settings/config_record.h"
#include "settings/settings_file.h"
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

// ring_window sits at column 6, row 6, 68 cells wide: day d on row 10 + d, half hour k in
// column 18 + k, the alarm name from column 67, the time line on row 18.
constexpr int L = 6, T = 6, W = 68;
// Days count from 0 for Sunday to 6 for Saturday, so Wednesday, day 3, is on row 13.
int day_row(int day) {
    return T + 4 + day;
}
// Half hours run from 0 to 47, which fills columns 18 to 65. Half hour 47 lands in column 65, with
// one column left before the alarm names.
int cell_col(int k) {
    return L + 12 + k;
}
constexpr int ALARM_COL = L + 61;
constexpr int TIME_ROW = T + 12;

// These two values stand for mouse buttons in a list of key codes. script() compares each entry
// with them before it treats the entry as a key, so a list can mix keys and clicks.
constexpr uint16_t LEFT_CLICK = 0xFFFE;
constexpr uint16_t RIGHT_CLICK = 0xFFFF;

// Each plane packs 48 half hours into 6 bytes, lowest bit first. Half hour 47 is bit 7 of byte 5,
// so k must stay in 0 to 47 or the read leaves the array.
bool page_bit(const DaySchedule& s, int k) {
    return s.page_plane[k / 8] & (1 << (k % 8));
}
bool quiet_bit(const DaySchedule& s, int k) {
    return s.quiet_plane[k / 8] & (1 << (k % 8));
}

// The fixture keeps its own record and points the editor's global at it, so a test can compare the
// record before and after a run. Keys are queued first with script(), then run_editor() consumes
// them.
class RingEditorTest : public HeadlessTest {
  protected:
    ConfigRecord record{};
    Window main_like{};

    void SetUp() override {
        HeadlessTest::SetUp();
        // The default schedule has to be in place before the loop over the days below, which reads
        // each day back and changes only its reserved word and alarm type.
        reset_schedule(record);
        // Something recognisable outside the schedule, and a reserved word per day.
        for (int i = 0; i < CONFIG_RECORD_SIZE; ++i)
            if (i < OFF_SCHEDULE || i >= OFF_SCHEDULE + 7 * 16) record.bytes[i] = uint8_t(i * 7);
        // A different reserved word for each day makes a mix-up between days visible. Alarm type 1
        // is the one the grid shows as Phone.
        for (int day = 0; day < 7; ++day) {
            DaySchedule s = get_day_schedule(record, day);
            s.reserved_word = uint16_t(0x0600 + day);
            s.alarm_type = 1;
            set_day_schedule(record, day, s);
        }
        config_record = &record;
        // The editor is expected to return this window's current row. A value other than 0 tells
        // that apart from a plain zero result.
        main_like.current = 3;
        // A patterned background gives the screen something to lose, so a window that fails to put
        // back what it covered shows up in the comparison of the whole screen.
        fill_rect(0, 0, 80, 25, 0x17, 0xB1);
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        mouse_call(1);
    }
    void TearDown() override {
        // The record is a member and goes away with the fixture, so the global must not keep
        // pointing at it.
        config_record = nullptr;
        HeadlessTest::TearDown();
    }
    // Both clicks land on half hour 5 of Tuesday, column 23 and row 12. The tests that click have
    // the current cell elsewhere, so a click that moved it would be noticed. Keys are only queued
    // here, and nothing runs until the editor reads them.
    void script(const std::vector<uint16_t>& keys) {
        for (uint16_t k : keys) {
            if (k == LEFT_CLICK)
                term.click(cell_col(5), day_row(2), 0);
            else if (k == RIGHT_CLICK)
                term.click(cell_col(5), day_row(2), 1);
            else
                term.key(k);
        }
    }
    void repeat(uint16_t key, int times) {
        for (int i = 0; i < times; ++i) term.key(key);
    }
    // true when the editor returned, false when the script ran out inside it, its windows
    // still on the screen for the test to look at. The next run takes them off first.
    bool run_editor() {
        // The alarm list opens on top of the schedule window, so it comes off first. Taking them
        // off in the other order would put back screen contents in the wrong sequence.
        close_window(&alarm_pick);
        close_window(&ring_window);
        try {
            // When the script runs out, the exception leaves from inside this call, so the
            // comparison with 3 is made only when the editor really returns.
            EXPECT_EQ(edit_ring_schedule(&main_like), 3);
        } catch (const ScriptEnded&) {
            return false;
        }
        return true;
    }
    // The day is read, changed and written back whole, which carries its reserved word through
    // unchanged.
    void set_day(int day, const uint8_t page[6], const uint8_t quiet[6], uint16_t alarm) {
        DaySchedule s = get_day_schedule(record, day);
        std::memcpy(s.page_plane, page, 6);
        std::memcpy(s.quiet_plane, quiet, 6);
        s.alarm_type = alarm;
        set_day_schedule(record, day, s);
    }
    // The current half hour is marked by the cursor, and its day by the bar color on both labels:
    // 11 cells of day name on the left and 7 of alarm name on the right. The half hour cells
    // between them are not checked here.
    void expect_current(int day, int k) {
        EXPECT_EQ(cursor_col, cell_col(k));
        EXPECT_EQ(cursor_row, day_row(day));
        for (int i = 0; i < 11; ++i) EXPECT_EQ(cell_attr(L + i, day_row(day)), bar_on_color);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(cell_attr(ALARM_COL + i, day_row(day)), bar_on_color);
    }
    // The 68 cells of the time line's row.
    std::string time_row() { return screen_text(L, TIME_ROW, W); }
};

// The line is set against the right side with three blanks after it. A line of 38 characters gets
// 68 - 3 - 38 = 27 blanks before it and so starts in column 33, while one of 36 starts in column
// 35. Comparing the full row also catches leftovers of an earlier line. A line longer than 65
// characters would make the unsigned subtraction wrap.
std::string time_row_for(const std::string& line) {
    return std::string(W - 3 - line.size(), ' ') + line + "   ";
}

TEST_F(RingEditorTest, EntryShowsSundayMidnightAndEveryDay) {
    // With no keys queued the editor draws its first screen and then runs out of script, which
    // leaves that screen to be examined.
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(ring_window.width, 68);
    const std::string line = "      Sunday from 12:00 am to 12:30 am";
    ASSERT_EQ(line.size(), 38u);
    EXPECT_EQ(time_row(), time_row_for(line));
    EXPECT_EQ(screen_text(33, TIME_ROW, 38), line);
    for (int i = 0; i < 38; ++i) EXPECT_EQ(cell_attr(33 + i, TIME_ROW), normal_color);
    expect_current(0, 0);
    // The default schedule: every half hour pageable with its quiet bit, so highlighted.
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 48; ++k) {
            ASSERT_EQ(cell_char(cell_col(k), day_row(day)), 0xFE);
            ASSERT_EQ(cell_attr(cell_col(k), day_row(day)), highlight_color);
        }
        EXPECT_EQ(screen_text(ALARM_COL, day_row(day), 7), " Phone ");
    }
    EXPECT_EQ(screen_text(L, day_row(3), 11), " Wednesday ");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(cell_attr(L + i, day_row(1)), normal_color);
    EXPECT_EQ(mouse_pointer_level, 0);
}

// The name doubles as the test's name in the suite, so it must be unique and made of letters,
// digits and underscores.
struct TimeLineCase {
    const char* name;
    std::vector<uint16_t> keys;
    int day, k;
    const char* line;
};

// GoogleTest finds this by the argument's type when it reports a parameter. Without it a failure
// would print the raw bytes of the struct.
void PrintTo(const TimeLineCase& c, std::ostream* os) {
    *os << c.name;
}

class RingTimeLine : public RingEditorTest, public ::testing::WithParamInterface<TimeLineCase> {};

TEST_P(RingTimeLine, NamesTheCurrentHalfHour) {
    const TimeLineCase& c = GetParam();
    script(c.keys);
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(time_row(), time_row_for(c.line));
    expect_current(c.day, c.k);
}

// The round brackets matter: in braces the two values would become a list of two elements, n and
// the key code, instead of n copies of the key.
std::vector<uint16_t> rights(int n) {
    return std::vector<uint16_t>(n, KEY_CODE_RIGHT);
}

// Half hour k starts 30 * k minutes after midnight. 23 starts at 11:30 am and ends at noon,
// written 12:00 pm; 24 starts at noon; 47 ends at 12:00 am. In the Wednesday case End gives 47 and
// three steps left give 44, which is 10:00 pm. Left and right wrap inside the day, while up and
// down wrap through the week and keep the half hour.
INSTANTIATE_TEST_SUITE_P(
    Moves, RingTimeLine,
    ::testing::Values(
        TimeLineCase{"half_hour_1", rights(1), 0, 1, "      Sunday from 12:30 am to 1:00 am"},
        TimeLineCase{"half_hour_23", rights(23), 0, 23, "      Sunday from 11:30 am to 12:00 pm"},
        TimeLineCase{"half_hour_24", rights(24), 0, 24, "      Sunday from 12:00 pm to 12:30 pm"},
        TimeLineCase{
            "half_hour_47_by_end", {KEY_CODE_END}, 0, 47, "      Sunday from 11:30 pm to 12:00 am"},
        TimeLineCase{"left_from_first_wraps_in_day",
                     {KEY_CODE_LEFT},
                     0,
                     47,
                     "      Sunday from 11:30 pm to 12:00 am"},
        TimeLineCase{"right_from_last_wraps_in_day",
                     {KEY_CODE_END, KEY_CODE_RIGHT},
                     0,
                     0,
                     "      Sunday from 12:00 am to 12:30 am"},
        TimeLineCase{"home",
                     {KEY_CODE_END, KEY_CODE_LEFT, KEY_CODE_HOME},
                     0,
                     0,
                     "      Sunday from 12:00 am to 12:30 am"},
        TimeLineCase{"shorter_line_wipes_longer",
                     {KEY_CODE_RIGHT, KEY_CODE_RIGHT, KEY_CODE_LEFT},
                     0,
                     1,
                     "      Sunday from 12:30 am to 1:00 am"},
        TimeLineCase{"up_from_sunday_keeps_half_hour",
                     {KEY_CODE_RIGHT, KEY_CODE_RIGHT, KEY_CODE_UP},
                     6,
                     2,
                     "    Saturday from 1:00 am to 1:30 am"},
        TimeLineCase{"down_from_saturday",
                     {KEY_CODE_UP, KEY_CODE_DOWN},
                     0,
                     0,
                     "      Sunday from 12:00 am to 12:30 am"},
        TimeLineCase{"wednesday_evening",
                     {KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_END, KEY_CODE_LEFT,
                      KEY_CODE_LEFT, KEY_CODE_LEFT},
                     3,
                     44,
                     "   Wednesday from 10:00 pm to 10:30 pm"},
        TimeLineCase{"space_on_last_half_hour_stays_in_day",
                     {KEY_CODE_DOWN, KEY_CODE_END, KEY_CODE_SPACE},
                     1,
                     0,
                     "      Monday from 12:00 am to 12:30 am"},
        TimeLineCase{
            "q_moves_right", {ascii_key_code('q')}, 0, 1, "      Sunday from 12:30 am to 1:00 am"},
        TimeLineCase{"left_click_does_nothing",
                     {KEY_CODE_RIGHT, LEFT_CLICK},
                     0,
                     1,
                     "      Sunday from 12:30 am to 1:00 am"},
        TimeLineCase{"other_keys_do_nothing",
                     {KEY_CODE_RIGHT, KEY_CODE_PGUP, make_key(SCAN_F2, 0), ascii_key_code('z'),
                      KEY_CODE_TAB},
                     0,
                     1,
                     "      Sunday from 12:30 am to 1:00 am"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sunday is left by moving down and Tuesday by moving up, so both directions must restore the
// labels of the day they leave.
TEST_F(RingEditorTest, MovingOffADayPutsItsLabelsBack) {
    script({KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_UP});
    EXPECT_FALSE(run_editor());
    expect_current(1, 0);
    for (int day : {0, 2}) {
        for (int i = 0; i < 11; ++i) EXPECT_EQ(cell_attr(L + i, day_row(day)), normal_color);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(cell_attr(ALARM_COL + i, day_row(day)), normal_color);
    }
}

// The page bit alone decides whether a block is drawn. The quiet bit only adds the highlight to a
// block that is there, so a quiet bit without a page bit looks the same as an empty cell.
struct CellCase {
    const char* name;
    bool page, quiet;
    uint8_t ch;
    bool highlighted;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class RingCells : public RingEditorTest, public ::testing::WithParamInterface<CellCase> {};

// Half hour 10 is bit 2 of byte 1.
TEST_P(RingCells, ShowBothPlanes) {
    const CellCase& c = GetParam();
    uint8_t page[6] = {}, quiet[6] = {};
    if (c.page) page[1] = 0x04;
    if (c.quiet) quiet[1] = 0x04;
    // Only half hour 10 of Tuesday can have a bit set, and the other 47 cells must stay blank and
    // in the normal color.
    set_day(2, page, quiet, 1);
    EXPECT_FALSE(run_editor());
    for (int k = 0; k < 48; ++k) {
        bool here = k == 10;
        ASSERT_EQ(cell_char(cell_col(k), day_row(2)), here ? c.ch : ' ') << k;
        ASSERT_EQ(cell_attr(cell_col(k), day_row(2)),
                  here && c.highlighted ? highlight_color : normal_color)
            << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, RingCells,
                         ::testing::Values(CellCase{"neither", false, false, ' ', false},
                                           CellCase{"page_only", true, false, 0xFE, false},
                                           CellCase{"quiet_only", false, true, ' ', false},
                                           CellCase{"both", true, true, 0xFE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingEditorTest, SetAllShowsHighlightedBlocksAndClearShowsBlanks) {
    uint8_t zero[6] = {};
    set_day(1, zero, zero, 1);
    // Monday starts empty so that S has something to fill, and Tuesday starts full so that C has
    // something to clear. The steps to the right before C show that it also takes the cursor back
    // to the first half hour.
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT, ascii_key_code('s'), KEY_CODE_DOWN, KEY_CODE_RIGHT,
            KEY_CODE_RIGHT, ascii_key_code('C')});
    EXPECT_FALSE(run_editor());
    for (int k = 0; k < 48; ++k) {
        ASSERT_EQ(cell_char(cell_col(k), day_row(1)), 0xFE);
        ASSERT_EQ(cell_attr(cell_col(k), day_row(1)), highlight_color);
        ASSERT_EQ(cell_char(cell_col(k), day_row(2)), ' ');
        ASSERT_EQ(cell_attr(cell_col(k), day_row(2)), normal_color);
    }
    expect_current(2, 0);
    // Nothing is stored before Enter.
    EXPECT_TRUE(page_bit(get_day_schedule(record, 2), 0));
    EXPECT_FALSE(page_bit(get_day_schedule(record, 1), 0));
}

// The screen cannot show this bit, so the test needs two runs: one to see that the cell stays
// blank and the cursor moves on, and one that ends with Enter to find the bit in the record.
TEST_F(RingEditorTest, QuietBitOnAnEmptyCellShowsNothingButIsStored) {
    uint8_t zero[6] = {};
    set_day(0, zero, zero, 1);
    script({KEY_CODE_RIGHT, ascii_key_code('Q')});
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(cell_char(cell_col(1), day_row(0)), ' ');
    EXPECT_EQ(cell_attr(cell_col(1), day_row(0)), normal_color);
    expect_current(0, 2);

    // The first run never reached Enter, so its change is gone and the editor starts over at
    // Sunday midnight. The keys have to be given again from the beginning.
    script({KEY_CODE_RIGHT, ascii_key_code('Q'), KEY_CODE_ENTER});
    ASSERT_TRUE(run_editor());
    DaySchedule s = get_day_schedule(record, 0);
    // Half hour 1 is bit 1 of byte 0, hence 0x02.
    const uint8_t want_quiet[6] = {0x02, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s.quiet_plane, want_quiet, 6), 0);
    EXPECT_EQ(std::memcmp(s.page_plane, zero, 6), 0);
}

TEST_F(RingEditorTest, SpaceOnTheLastHalfHourFlipsItAndWrapsWithinTheDay) {
    script({KEY_CODE_DOWN, KEY_CODE_END, KEY_CODE_SPACE});
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(cell_char(cell_col(47), day_row(1)), ' ');
    EXPECT_EQ(cell_attr(cell_col(47), day_row(1)), normal_color);
    expect_current(1, 0);

    script({KEY_CODE_DOWN, KEY_CODE_END, KEY_CODE_SPACE, KEY_CODE_ENTER});
    ASSERT_TRUE(run_editor());
    DaySchedule monday = get_day_schedule(record, 1);
    for (int k = 0; k < 48; ++k) {
        EXPECT_EQ(page_bit(monday, k), k != 47) << k;
        EXPECT_TRUE(quiet_bit(monday, k)) << k;
    }
    // Half hour 47 is the top bit of the last byte, so flipping it off turns 0xFF into 0x7F.
    EXPECT_EQ(monday.page_plane[5], 0x7F);
}

// The record after the editor, compared day by day with what the script should give.
struct StoreCase {
    const char* name;
    std::vector<uint16_t> keys;
    bool stored;               // false: the record must come back unchanged
    // This and the planes below are read only when stored is true. Cases that leave without
    // storing fill them with zeros.
    int day;                   // the day whose planes change
    uint8_t page[6], quiet[6]; // its planes afterwards
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

class RingStore : public RingEditorTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(RingStore, OnlyEnterStores) {
    const StoreCase& c = GetParam();
    // The copy is taken before the run because the editor writes into the same record.
    ConfigRecord before = record;
    script(c.keys);
    ASSERT_TRUE(run_editor());
    if (!c.stored) {
        EXPECT_EQ(std::memcmp(before.bytes, record.bytes, CONFIG_RECORD_SIZE), 0);
        return;
    }
    // Each day takes 16 bytes: 12 of planes, then the reserved word and the alarm type. Only the
    // 12 plane bytes of the changed day may differ. The test for i >= OFF_SCHEDULE is needed
    // because division rounds toward zero: the 15 bytes just before the schedule would also give
    // day 0 with a negative position, and would be skipped in cases for Sunday.
    for (int i = 0; i < CONFIG_RECORD_SIZE; ++i) {
        int day = (i - OFF_SCHEDULE) / 16, at = (i - OFF_SCHEDULE) % 16;
        if (i >= OFF_SCHEDULE && day == c.day && at < 12) continue;
        ASSERT_EQ(record.bytes[i], before.bytes[i]) << "byte " << i;
    }
    DaySchedule s = get_day_schedule(record, c.day);
    EXPECT_EQ(std::memcmp(s.page_plane, c.page, 6), 0);
    EXPECT_EQ(std::memcmp(s.quiet_plane, c.quiet, 6), 0);
}

// In space_and_quiet, Up reaches Saturday and C empties it with the cursor on half hour 0. Two
// spaces set page bits 0 and 1, giving 0x03, and q sets quiet bit 2, giving 0x04. End and a space
// then set half hour 47, which is 0x80 in the last byte. In the last case the Enter after A goes
// to the alarm list, so the final Esc still discards everything.
INSTANTIATE_TEST_SUITE_P(
    Keys, RingStore,
    ::testing::Values(
        StoreCase{
            "clear_enter", {KEY_CODE_DOWN, ascii_key_code('C'), KEY_CODE_ENTER}, true, 1, {}, {}},
        StoreCase{"clear_lower_case",
                  {KEY_CODE_DOWN, ascii_key_code('c'), KEY_CODE_ENTER},
                  true,
                  1,
                  {},
                  {}},
        StoreCase{"clear_esc", {ascii_key_code('C'), KEY_CODE_ESC}, false, 0, {}, {}},
        StoreCase{"clear_right_click", {ascii_key_code('C'), RIGHT_CLICK}, false, 0, {}, {}},
        StoreCase{"clear_then_set",
                  {ascii_key_code('C'), ascii_key_code('S'), KEY_CODE_ENTER},
                  true,
                  0,
                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        StoreCase{"space_and_quiet",
                  {KEY_CODE_UP, ascii_key_code('C'), KEY_CODE_SPACE, KEY_CODE_SPACE,
                   ascii_key_code('q'), KEY_CODE_END, KEY_CODE_SPACE, KEY_CODE_ENTER},
                  true,
                  6,
                  {0x03, 0, 0, 0, 0, 0x80},
                  {0x04, 0, 0, 0, 0, 0}},
        StoreCase{"esc_after_many_changes",
                  {ascii_key_code('C'), KEY_CODE_DOWN, KEY_CODE_SPACE, ascii_key_code('D'),
                   ascii_key_code('A'), KEY_CODE_DOWN, KEY_CODE_ENTER, KEY_CODE_ESC},
                  false,
                  0,
                  {},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingEditorTest, DuplicateCopiesWednesdayToEveryDay) {
    // The bytes differ from each other in both planes, so a copy that swapped planes or shifted
    // bytes could not pass.
    const uint8_t page[6] = {0x0F, 0xF0, 0x33, 0xCC, 0x55, 0xAA};
    const uint8_t quiet[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    set_day(3, page, quiet, 3);
    ConfigRecord before = record;
    script({KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_RIGHT, ascii_key_code('d')});
    EXPECT_FALSE(run_editor());
    // The script stepped one half hour to the right before d, so finding the cursor on half hour 0
    // shows that duplicating moves it back.
    expect_current(3, 0);
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 48; ++k) {
            bool p = page[k / 8] & (1 << (k % 8)), q = quiet[k / 8] & (1 << (k % 8));
            ASSERT_EQ(cell_char(cell_col(k), day_row(day)), p ? 0xFE : ' ');
            ASSERT_EQ(cell_attr(cell_col(k), day_row(day)),
                      p && q ? highlight_color : normal_color);
        }
        EXPECT_EQ(screen_text(ALARM_COL, day_row(day), 7), " Dive  ");
    }

    script({KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_DOWN, ascii_key_code('D'), KEY_CODE_ENTER});
    ASSERT_TRUE(run_editor());
    for (int day = 0; day < 7; ++day) {
        DaySchedule s = get_day_schedule(record, day);
        EXPECT_EQ(std::memcmp(s.page_plane, page, 6), 0) << day;
        EXPECT_EQ(std::memcmp(s.quiet_plane, quiet, 6), 0) << day;
        EXPECT_EQ(s.alarm_type, 3) << day;
        // The alarm type is copied along with the planes, but each day keeps its own reserved
        // word.
        EXPECT_EQ(s.reserved_word, get_day_schedule(before, day).reserved_word) << day;
    }
    for (int i = 0; i < OFF_SCHEDULE; ++i) ASSERT_EQ(record.bytes[i], before.bytes[i]);
    for (int i = OFF_SCHEDULE + 112; i < CONFIG_RECORD_SIZE; ++i)
        ASSERT_EQ(record.bytes[i], before.bytes[i]);
}

TEST_F(RingEditorTest, LeavingPutsTheScreenBack) {
    std::vector<uint8_t> before(screen_buffer, screen_buffer + SCREEN_BYTES);
    // All three ways out are tried in turn on one fixture. Enter stores the cleared Monday, which
    // does not disturb the comparison because the schedule window is gone by then.
    for (uint16_t leave : {KEY_CODE_ESC, KEY_CODE_ENTER, RIGHT_CLICK}) {
        script({KEY_CODE_DOWN, ascii_key_code('C'), KEY_CODE_RIGHT, leave});
        ASSERT_TRUE(run_editor());
        EXPECT_EQ(std::memcmp(before.data(), screen_buffer, SCREEN_BYTES), 0);
        EXPECT_FALSE(ring_window.is_open);
        EXPECT_EQ(mouse_pointer_level, 0);
    }
}

TEST_F(RingEditorTest, EachEntryStartsAgainFromTheRecord) {
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT, ascii_key_code('C'), KEY_CODE_ESC});
    ASSERT_TRUE(run_editor());
    // The second run has no keys, so it shows what a fresh entry draws: the cursor at Sunday
    // midnight and Monday's blocks still there after the discarded clear.
    EXPECT_FALSE(run_editor());
    expect_current(0, 0);
    EXPECT_EQ(cell_char(cell_col(0), day_row(1)), 0xFE);
}

// The alarm list: which type the day has after A and the keys given to the list.
struct AlarmCase {
    const char* name;
    uint16_t start_type;
    std::vector<uint16_t> list_keys;
    uint16_t result;
    const char* shown; // the name on the day's row afterwards
};

void PrintTo(const AlarmCase& c, std::ostream* os) {
    *os << c.name;
}

class RingAlarm : public RingEditorTest, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(RingAlarm, TakesWhatTheListLeaves) {
    const AlarmCase& c = GetParam();
    DaySchedule s = get_day_schedule(record, 2);
    s.alarm_type = c.start_type;
    set_day_schedule(record, 2, s);
    script({KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_RIGHT, ascii_key_code('a')});
    script(c.list_keys);
    EXPECT_FALSE(run_editor());
    EXPECT_FALSE(alarm_pick.is_open);
    EXPECT_EQ(screen_text(ALARM_COL, day_row(2), 7), c.shown);
    // Choosing an alarm leaves the current half hour alone, so the step to the right made before
    // the list opened still counts.
    expect_current(2, 1);

    script({KEY_CODE_DOWN, KEY_CODE_DOWN, ascii_key_code('A')});
    script(c.list_keys);
    // The keys of each case already close the list, so this Enter reaches the editor and stores.
    term.key(KEY_CODE_ENTER);
    ASSERT_TRUE(run_editor());
    s = get_day_schedule(record, 2);
    EXPECT_EQ(s.alarm_type, c.result);
    EXPECT_EQ(s.reserved_word, 0x0602);
    EXPECT_EQ(get_day_schedule(record, 1).alarm_type, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RingAlarm,
    ::testing::Values(
        AlarmCase{"esc_takes_the_bars_row",
                  1,
                  {KEY_CODE_DOWN, KEY_CODE_DOWN, KEY_CODE_ESC},
                  3,
                  " Dive  "},
        AlarmCase{"esc_without_moving_keeps", 1, {KEY_CODE_ESC}, 1, " Phone "},
        AlarmCase{"enter_takes_the_bars_row", 1, {KEY_CODE_UP, KEY_CODE_ENTER}, 0, " Bells "},
        AlarmCase{"hot_key", 0, {ascii_key_code('f')}, 2, " Flynt "},
        AlarmCase{"right_click_takes_the_bars_row", 2, {KEY_CODE_DOWN, RIGHT_CLICK}, 3, " Dive  "},
        // A type from a damaged file: shown as unknown, kept unless the sysop chooses.
        AlarmCase{"unknown_esc_keeps", 9, {KEY_CODE_ESC}, 9, " ?     "},
        AlarmCase{"unknown_moved_esc_keeps", 9, {KEY_CODE_DOWN, KEY_CODE_ESC}, 9, " ?     "},
        AlarmCase{"unknown_enter_chooses_first_row", 9, {KEY_CODE_ENTER}, 0, " Bells "},
        AlarmCase{"unknown_hot_key", 0xFFFF, {ascii_key_code('D')}, 3, " Dive  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingEditorTest, UnknownAlarmTypeShowsAMarkAndTheListStartsOnItsFirstRow) {
    DaySchedule s = get_day_schedule(record, 0);
    // Types 0 to 3 have names, so 4 is the first value without one.
    s.alarm_type = 4;
    set_day_schedule(record, 0, s);
    // A leftover row from earlier use is planted here, to prove that the editor sets the bar to
    // the first row itself.
    alarm_pick.current = 2;
    script({ascii_key_code('A')});
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(alarm_pick.current, 0);
    EXPECT_TRUE(alarm_pick.is_open);
    // The list's first row under the bar.
    EXPECT_EQ(cell_attr(alarm_pick.left, alarm_pick.top), bar_on_color);
    EXPECT_EQ(screen_text(ALARM_COL, day_row(0), 7), " ?     ");
}

TEST_F(RingEditorTest, RingWindowThatCannotOpenReturnsAtOnce) {
    // The window is opened beforehand, so the editor's own attempt to open it fails. The editor is
    // then called directly, because run_editor() would close the window first and the failure
    // would not happen.
    ASSERT_EQ(open_window(&ring_window), 1);
    ConfigRecord before = record;
    script({ascii_key_code('C'), KEY_CODE_ENTER});
    EXPECT_EQ(edit_ring_schedule(&main_like), 3);
    // Keys still waiting in the queue prove that the editor returned without reading the script.
    EXPECT_FALSE(term.script_done());
    EXPECT_EQ(std::memcmp(before.bytes, record.bytes, CONFIG_RECORD_SIZE), 0);
}

} // namespace

namespace {

// The schedule through the settings file: what Enter stored is what the save writes, and
// the reserved words come back as loaded.
class RingThroughTheFile : public HeadlessTest {
  protected:
    // Members are built in the order they are declared, so the directory must stay above the path
    // that is made from it.
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
};

TEST_F(RingThroughTheFile, StoredScheduleIsSavedWithReservedWordsKept) {
    Bytes image = default_settings_image();
    // The alarm types become 0, 1, 2, 3, 0, 1, 2 from Sunday to Saturday, and each reserved word
    // is different, so a value saved under the wrong day would be noticed in most places.
    for (int day = 0; day < 7; ++day) {
        put_word(image, OFF_SCHEDULE + 16 * day + 12, uint16_t(0x1234 + day));
        put_word(image, OFF_SCHEDULE + 16 * day + 14, uint16_t(day % 4));
    }
    write_bytes(path, image);
    name_settings_file(path);
    load_settings();
    ASSERT_NE(config_record, nullptr);

    // Thursday cleared, then its first half hour pageable again; Monday's alarm to Dive.
    Window main_like{};
    // Four steps down reach Thursday. The letter c clears it and puts the cursor on half hour 0,
    // and the space sets that one. Three steps up reach Monday, where End takes the bar to the
    // last alarm, type 3.
    for (int i = 0; i < 4; ++i) term.key(KEY_CODE_DOWN);
    term.type("c ");
    for (int i = 0; i < 3; ++i) term.key(KEY_CODE_UP);
    term.type("a");
    term.key(KEY_CODE_END);
    term.key(KEY_CODE_ENTER); // the list
    term.key(KEY_CODE_ENTER); // the editor
    edit_ring_schedule(&main_like);
    ASSERT_EQ(save_settings(), 0);

    const Bytes saved = read_bytes(path);
    ASSERT_EQ(saved.size(), image.size());
    for (int day = 0; day < 7; ++day) {
        const int base = OFF_SCHEDULE + 16 * day;
        // The first 12 bytes of a day are its planes, with the page plane first. Thursday keeps
        // only half hour 0 of the page plane, so byte 0 is 0x01 and the rest are zero. The other
        // days keep the default of all bits set.
        for (int i = 0; i < 12; ++i) {
            uint8_t want = 0xFF;
            if (day == 4) want = i == 0 ? 0x01 : 0x00;
            EXPECT_EQ(saved[size_t(base + i)], want) << "day " << day << " byte " << i;
        }
        EXPECT_EQ(get_word(saved, base + 12), 0x1234 + day);
        EXPECT_EQ(get_word(saved, base + 14), day == 1 ? 3 : day % 4);
    }
    for (int i = 0; i < OFF_SCHEDULE; ++i) EXPECT_EQ(saved[size_t(i)], image[size_t(i)]) << i;
    for (int i = OFF_SCHEDULE + 112; i < int(image.size()); ++i)
        EXPECT_EQ(saved[size_t(i)], image[size_t(i)]) << i;
}

} // namespace

namespace {

// F1 in the editor asks for the "ring_times" topic; when the help closes the editor goes
// on where it was.
TEST_F(RingEditorTest, F1ShowsTheRingTimesTopicAndTheEditorGoesOn) {
    ScratchDir dir;
    const std::string help = dir.file("help.hlp");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the help file is opened on the next line.
    std::ofstream(help) << ":ring_times00 2 20 20 1\n the ring help\n";
    open_help_file(help.c_str());
    ASSERT_NE(help_file, nullptr);
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT, KEY_CODE_F1});
    EXPECT_FALSE(run_editor());
    ASSERT_TRUE(help_window.is_open);
    EXPECT_EQ(screen_text(2, 20, 14), " the ring help");

    // run_editor() takes off only the alarm list and the schedule window. The help window lies
    // above them, so it has to be closed here before the next run.
    close_window(&help_window);
    // Esc closes the help and not the editor, which is why the run still ends by running out of
    // keys. Down and two steps right in total give Monday, half hour 2, which starts at 1:00 am.
    script({KEY_CODE_DOWN, KEY_CODE_RIGHT, KEY_CODE_F1, KEY_CODE_ESC, KEY_CODE_RIGHT});
    EXPECT_FALSE(run_editor());
    EXPECT_FALSE(help_window.is_open);
    expect_current(1, 2);
    EXPECT_EQ(time_row(), time_row_for("      Monday from 1:00 am to 1:30 am"));
}

} // namespace
