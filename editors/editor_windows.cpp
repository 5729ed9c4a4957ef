// The records and rows of the windows the editors open themselves. What the editors do
// with them is in ring_schedule.cpp and color_editors.cpp; opening and drawing is ui/'s.
#include "editors/editor_windows.h"

// The windows that the editors open themselves: the ring grid, the alarm list, the color
// grid and the two color previews. Texts are code page 437 bytes: "\xFE" is the square
// block, "\xB3" the vertical line, "\xDA\xC4\xC2\xBF" and "\xC0\xC4\xC1\xD9" the corners,
// lines and tees of the grid's box. A width of 0 is filled in from the first row at the
// first opening.

namespace {

// The ring schedule grid: 68 cells per row. Rows 4 to 10 hold the days: label in cells 0
// to 10, the box sides in cells 11 and 60, the 48 half hours in cells 12 to 59 and the
// alarm name in cells 61 to 67, which the editor overwrites with each day's real alarm.
MenuItem ring_items[] = {
    {"                     AM                      PM                     ", ITEM_PLAIN, nullptr,
     nullptr},
    {"            1                   1 1 1                   1 1   Alarm ", ITEM_PLAIN, nullptr,
     nullptr},
    {" Day        2 1 2 3 4 5 6 7 8 9 0 1 2 1 2 3 4 5 6 7 8 9 0 1   Type  ", ITEM_PLAIN, nullptr,
     nullptr},
    {"           \xDA"
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xC4"
     "\xC2"
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xBF"
     "       ",
     ITEM_PLAIN, nullptr, nullptr},
    {" Sunday    \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Monday    \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Tuesday   \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Wednesday \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Thursday  \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Friday    \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {" Saturday  \xB3                                                \xB3 Phone ", ITEM_PLAIN,
     nullptr, nullptr},
    {"           \xC0"
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xC4"
     "\xC1"
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xD9"
     "       ",
     ITEM_PLAIN, nullptr, nullptr},
    // The time line is written over this row.
    {"                                                                    ", ITEM_PLAIN, nullptr,
     nullptr},
    {"                                                                    ", ITEM_PLAIN, nullptr,
     nullptr},
    {" &Clear all  &Set all  &Quiet page  &Duplicate  &Alarm type              ", ITEM_PLAIN,
     nullptr, nullptr},
};

// Rows with neither submenu nor action: choosing one ends the pick list.
MenuItem alarm_items[] = {
    {" &Bells  ", ITEM_PLAIN, nullptr, nullptr},
    {" &Phone  ", ITEM_PLAIN, nullptr, nullptr},
    {" &Flynt  ", ITEM_PLAIN, nullptr, nullptr},
    {" &Dive   ", ITEM_PLAIN, nullptr, nullptr},
};

// Sixteen rows of sixteen square blocks; the color picker gives every cell its attribute.
#define GRID_ROW "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE"
MenuItem color_grid_items[] = {
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
    {GRID_ROW, ITEM_PLAIN, nullptr, nullptr}, {GRID_ROW, ITEM_PLAIN, nullptr, nullptr},
};
#undef GRID_ROW

// A sample menu in the menu colors: row 3 stands under the select bar, row 4 is chosen.
MenuItem menu_preview_items[] = {
    {" &Test menu ... ", ITEM_PLAIN, nullptr, nullptr},
    {" T&est menu ... ", ITEM_PLAIN, nullptr, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" Te&st menu ... ", ITEM_PLAIN, nullptr, nullptr},
    {" Tes&t menu ... ", ITEM_PLAIN, nullptr, nullptr},
};

// A sketch of the add-on's chat screen; the chat color editor paints only attributes and
// the two words "MTASKER" and "stat" over these rows.
MenuItem chat_preview_items[] = {
    {" Sysop's name             ", ITEM_PLAIN, nullptr, nullptr},
    {" sysop's chat area        ", ITEM_PLAIN, nullptr, nullptr},
    {"                          ", ITEM_PLAIN, nullptr, nullptr},
    {" Caller's name            ", ITEM_PLAIN, nullptr, nullptr},
    {" caller's chat area       ", ITEM_PLAIN, nullptr, nullptr},
    {"                          ", ITEM_PLAIN, nullptr, nullptr},
    {" Status bar: stat         ", ITEM_PLAIN, nullptr, nullptr},
};

template <int N> constexpr int16_t rows_of(MenuItem (&)[N]) {
    return int16_t(N);
}

} // namespace

Window ring_window = {.left = 6,
                      .top = 6,
                      .height = rows_of(ring_items),
                      .kind = KIND_MENU,
                      .items = ring_items,
                      .help_topic = "ring_times"};
Window alarm_pick = {.left = 57,
                     .top = 11,
                     .width = 8,
                     .height = rows_of(alarm_items),
                     .kind = KIND_PICK,
                     .items = alarm_items,
                     .help_topic = "alarms"};
Window color_grid = {.left = 56,
                     .top = 6,
                     .height = rows_of(color_grid_items),
                     .kind = KIND_MENU,
                     .items = color_grid_items,
                     .help_topic = "colors"};
Window menu_preview = {.left = 10,
                       .top = 6,
                       .height = rows_of(menu_preview_items),
                       .kind = KIND_MENU,
                       .items = menu_preview_items,
                       .help_topic = "testmenu"};
Window chat_preview = {.left = 2,
                       .top = 6,
                       .height = rows_of(chat_preview_items),
                       .kind = KIND_MENU,
                       .items = chat_preview_items,
                       .help_topic = "testchat"};

namespace {
const StartRecords EDITOR_WINDOWS =
    start_records({&ring_window, &alarm_pick, &color_grid, &menu_preview, &chat_preview});
} // namespace

void reset_editor_windows_state() {
    reset_windows(EDITOR_WINDOWS);
}
