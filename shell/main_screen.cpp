// The main screen: the title box with the file name and the clock, the shaded background,
// the status row, and the run of the main menu inside which all editing happens.
#include "shell/main_screen.h"

#include "editors/session_control.h"
#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/mouse.h"
#include "menus/run_window.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "shell/file_warnings.h"
#include "shell/menu_tree.h"
#include "shell/message_rows.h"
#include "terminal/terminal.h"
#include "ui/under_windows.h"
#include "ui/window.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int32_t clock_next_update;
bool settings_read_only;
bool settings_changed_on_disk;

namespace {

// The main screen's own colors, whatever the color settings say.
constexpr int16_t TITLE_ATTR = 0x31;      // blue on cyan: title box and clock
constexpr int16_t BACKGROUND_ATTR = 0x13; // cyan on blue: the shaded background
constexpr int16_t SHADE_CHAR = 0xB0;      // light shade

constexpr int16_t CLOCK_ROW = 1;
constexpr int16_t CLOCK_END_COL = 78; // one past the clock's last cell

// Row 2 has 64 cells for the file's name and the marks after it: that it can't be saved,
// that another program changed it.
constexpr int NAME_CELLS = 64;
constexpr int16_t NAME_ROW = 2;
const char read_only_mark[] = " [read-only]";
const char changed_mark[] = " [changed on disk]";

const char* const weekday_names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
const char* const month_names[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const int twelve_hour[24] = {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                             12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const char am_pm_letter[] = "aaaaaaaaaaaapppppppppppp";

// Cells the clock text covered at its last drawing, so that a shorter text can blank the
// cells that only the older one used.
int clock_shown_length;

const char status_row[] = " ~F1~ Help \xB3"
                          "                                                                    "
                          "  ";

// Seconds from now until clock_next_update, counted on its 32-bit counter.
int32_t seconds_to_redraw(int64_t now) {
    return int32_t(uint32_t(clock_next_update) - uint32_t(now));
}

// Row 2 as it stands: the name cut from the left so that the marks fit after it.
std::string name_row_text() {
    std::string marks;
    if (settings_read_only) marks += read_only_mark;
    if (settings_changed_on_disk) marks += changed_mark;
    const std::string name = name_tail(settings_path, NAME_CELLS - int(marks.size())) + marks;
    char row[SCREEN_COLS + 1];
    std::snprintf(row, sizeof row, "\xB3 Editing file %-64s\xB3", name.c_str());
    return row;
}

void draw_title_box() {
    put_cell(0, 0, TITLE_ATTR, 0xDA);
    fill_char_row(1, 0, SCREEN_COLS - 2, TITLE_ATTR, 0xC4);
    put_cell(SCREEN_COLS - 1, 0, TITLE_ATTR, 0xBF);

    fill_char_row(0, 1, SCREEN_COLS, TITLE_ATTR, ' ');
    put_string(0, 1, TITLE_ATTR, "\xB3 Tamrik Configuration");
    put_cell(SCREEN_COLS - 1, 1, TITLE_ATTR, 0xB3);

    print_at(0, NAME_ROW, TITLE_ATTR, "%s", name_row_text().c_str());

    put_cell(0, 3, TITLE_ATTR, 0xC0);
    fill_char_row(1, 3, SCREEN_COLS - 2, TITLE_ATTR, 0xC4);
    put_cell(SCREEN_COLS - 1, 3, TITLE_ATTR, 0xD9);
}

} // namespace

void reset_main_screen_state() {
    clock_next_update = 0;
    clock_shown_length = 0;
    settings_read_only = false;
    settings_changed_on_disk = false;
}

void redraw_name_row() {
    const std::string text = name_row_text();
    for (int16_t col = 0; col < int16_t(text.size()) && col < SCREEN_COLS; ++col)
        put_cell_under_windows(col, NAME_ROW, TITLE_ATTR, uint8_t(text[size_t(col)]));
}

void run_main_screen() {
    // The mouse is not touched before its start below: with the Mouse used switch off the
    // driver is never called.
    draw_title_box();
    fill_rect(0, 4, SCREEN_COLS, SCREEN_ROWS - 5, BACKGROUND_ATTR, SHADE_CHAR);
    draw_item_text(0, SCREEN_ROWS - 1, SCREEN_COLS, status_row, ITEM_PLAIN, nullptr);
    show_clock();

    if (session_flags & SF_MOUSE) {
        mouse_active = int16_t(mouse_call(0));
        mouse_show();
    } else {
        mouse_active = 0;
    }

    help_signal_check = [] { terminal->act_on_signals(); };
    // The help file is looked for once the first screen shows, before any key is read.
    first_shown_hook = [] { open_help_file("tamsetup.hlp"); };
    // What is wrong with the file itself comes first, then what its version means.
    show_load_warning();
    if (version_warning != 0) show_version_warning(version_warning);

    // A warning box run above has made itself the top window; the main menu is the one.
    top_window = nullptr;
    run_window(&main_menu);

    if (mouse_active) mouse_call(0);
}

void show_clock() {
    const int64_t now = wall_seconds();
    // Not before clock_next_update has passed (0: never drawn yet). The seconds are taken
    // on the 32-bit counter as a difference, so the clock keeps time once the counter
    // wraps in 2038.
    // Redrawn at the start of each minute, and at once when the time has been set back
    // before the minute shown.
    if (clock_next_update != 0) {
        const int32_t left = seconds_to_redraw(now);
        if (left > 0 && left <= 60) return;
    }
    clock_next_update = int32_t(now - now % 60 + 60);

    const time_t seconds = time_t(now);
    struct tm local {};
    localtime_r(&seconds, &local);

    char text[64];
    int length = std::snprintf(text, sizeof text, "%s, %s %d, %04d  %d:%02d %cm",
                               weekday_names[local.tm_wday], month_names[local.tm_mon],
                               local.tm_mday, local.tm_year + 1900, twelve_hour[local.tm_hour],
                               local.tm_min, am_pm_letter[local.tm_hour]);
    if (length < 0) return;
    if (length > 77) length = 77;
    text[length] = '\0';

    const int16_t start = int16_t(CLOCK_END_COL - length);
    if (clock_shown_length > length) {
        fill_char_row(int16_t(CLOCK_END_COL - clock_shown_length), CLOCK_ROW,
                      int16_t(clock_shown_length - length), TITLE_ATTR, ' ');
    }
    put_string(start, CLOCK_ROW, TITLE_ATTR, text);
    clock_shown_length = length;
}

int64_t clock_due() {
    const int64_t now = wall_seconds();
    if (clock_next_update == 0) return now;
    const int32_t left = seconds_to_redraw(now);
    return left > 60 ? now : now + left;
}

void show_version_warning(int kind) {
    if (kind == 1)
        run_window(&old_file_warning);
    else if (kind == 2)
        run_window(&ring_reset_warning);
}
