// The weekly ring schedule editor: the grid of days and half hours, the alarm per day, the
// rows that set, clear and copy. The schedule's bytes in the record are settings/' work;
// the grid's window is in editor_windows.cpp.
#include "editors/ring_schedule.h"

#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "menus/run_window.h"
#include "screen/screen.h"
#include "settings/config_record.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int PLANE_BYTES = 6;
constexpr int LAST_HALF_HOUR = HALF_HOURS_PER_DAY - 1;
constexpr int ALARM_TYPES = 4;

// Where the editor draws inside ring_window, relative to its left and top.
constexpr int FIRST_DAY_ROW = 4;
constexpr int FIRST_CELL_COL = 12;
constexpr int ALARM_COL = 61;
constexpr int TIME_LINE_ROW = 12;
constexpr int DAY_LABEL_CELLS = 11;
constexpr int ALARM_LABEL_CELLS = 7;
constexpr char DAY_LABEL_BLANKS[] = "           ";
constexpr char ALARM_LABEL_BLANKS[] = "       ";

constexpr uint8_t CELL_ON = 254; // the square block
constexpr uint8_t CELL_OFF = ' ';

constexpr const char* alarm_names[ALARM_TYPES] = {" Bells ", " Phone ", " Flynt ", " Dive  "};
// A type from a damaged file has no name; this marks it without claiming a sound.
constexpr const char* UNKNOWN_ALARM_NAME = " ?     ";
constexpr const char* day_names[DAYS_PER_WEEK] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// The days as the sysop edits them; only Enter puts them back into the settings record.
struct DayCopy {
    uint8_t page_plane[PLANE_BYTES];
    uint8_t quiet_plane[PLANE_BYTES];
    uint16_t alarm_type;
};
DayCopy schedule_copy[DAYS_PER_WEEK];

// Half hour k is bit k mod 8 of byte k div 8, bit 0 the lowest.
bool plane_bit(const uint8_t* plane, int k) {
    return plane[k / 8] & (1 << (k % 8));
}
void flip_plane_bit(uint8_t* plane, int k) {
    plane[k / 8] ^= uint8_t(1 << (k % 8));
}

int16_t day_row(int day) {
    return int16_t(ring_window.top + FIRST_DAY_ROW + day);
}
int16_t cell_col(int k) {
    return int16_t(ring_window.left + FIRST_CELL_COL + k);
}
int16_t alarm_col() {
    return int16_t(ring_window.left + ALARM_COL);
}

const char* alarm_name(uint16_t type) {
    return type < ALARM_TYPES ? alarm_names[type] : UNKNOWN_ALARM_NAME;
}

void draw_cell(int day, int k) {
    const DayCopy& d = schedule_copy[day];
    const bool page = plane_bit(d.page_plane, k);
    const bool both = page && plane_bit(d.quiet_plane, k);
    put_cell(cell_col(k), day_row(day), int16_t(both ? highlight_color : normal_color),
             page ? CELL_ON : CELL_OFF);
}

void draw_day(int day) {
    for (int k = 0; k < HALF_HOURS_PER_DAY; ++k) draw_cell(day, k);
}

void draw_alarm_name(int day) {
    draw_item_text(alarm_col(), day_row(day), 0, alarm_name(schedule_copy[day].alarm_type),
                   ITEM_PLAIN, nullptr);
}

int hour_label(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}
char half_day_letter(int hour) {
    return hour < 12 ? 'a' : 'p';
}

// "      Sunday from 12:00 am to 12:30 am": 36 to 38 characters, right-aligned so that it
// ends three cells before the window's right inner edge; its leading blanks wipe what a
// longer line left behind.
void draw_time_line(int day, int k) {
    const int hour = k / 2;
    const int start_minutes = (k % 2) ? 30 : 0;
    const int end_minutes = start_minutes == 30 ? 0 : 30;
    const int end_hour = (hour == 23 && start_minutes == 30) ? 0 : (k + 1) / 2;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%12s from %d:%02d %cm to %d:%02d %cm", day_names[day],
                      hour_label(hour), start_minutes, half_day_letter(hour), hour_label(end_hour),
                      end_minutes, half_day_letter(end_hour));
    put_string(int16_t(ring_window.left + ring_window.width - 3 - length),
               int16_t(ring_window.top + TIME_LINE_ROW), int16_t(normal_color), line);
}

void highlight_labels(int day) {
    fill_attr_row(ring_window.left, day_row(day), DAY_LABEL_CELLS, int16_t(bar_on_color));
    fill_attr_row(alarm_col(), day_row(day), ALARM_LABEL_CELLS, int16_t(bar_on_color));
}

void unhighlight_labels(int day) {
    recolor_item(ring_window.left, day_row(day), DAY_LABEL_BLANKS);
    recolor_item(alarm_col(), day_row(day), ALARM_LABEL_BLANKS);
}

void load_copy() {
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        const DaySchedule s = get_day_schedule(*config_record, day);
        DayCopy& d = schedule_copy[day];
        std::memcpy(d.page_plane, s.page_plane, PLANE_BYTES);
        std::memcpy(d.quiet_plane, s.quiet_plane, PLANE_BYTES);
        d.alarm_type = s.alarm_type;
    }
}

// Both planes and the alarm type of every day; reserved_word stays as the record has it.
void store_copy() {
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        DaySchedule s = get_day_schedule(*config_record, day);
        const DayCopy& d = schedule_copy[day];
        std::memcpy(s.page_plane, d.page_plane, PLANE_BYTES);
        std::memcpy(s.quiet_plane, d.quiet_plane, PLANE_BYTES);
        s.alarm_type = d.alarm_type;
        set_day_schedule(*config_record, day, s);
    }
}

// The alarm list, run the way run_window runs a pick list whose rows lead nowhere (open,
// drop earlier clicks, select, close), so that the editor can tell a choice from leaving.
// A choice sets the type. Leaving with Esc or a right click takes the row the bar stood
// on, so leaving without moving keeps the type; a type with no row (a damaged file) has
// the bar start on the first row and is kept by leaving, whatever the bar did: only a
// real choice replaces it.
void pick_alarm(int day) {
    uint16_t& type = schedule_copy[day].alarm_type;
    const bool known = type < ALARM_TYPES;
    alarm_pick.current = known ? int16_t(type) : 0;
    if (!open_window(&alarm_pick)) return;
    discard_presses();
    const int16_t chosen = select_item(&alarm_pick);
    close_window(&alarm_pick);
    if (chosen >= 0)
        type = uint16_t(chosen);
    else if (known)
        type = uint16_t(alarm_pick.current);
}

enum class Outcome { stay, store, drop };

// A key with a character, already in upper case.
Outcome handle_char(uint8_t ch, int& day, int& k) {
    DayCopy& d = schedule_copy[day];
    switch (ch) {
    case CHAR_ENTER:
        return Outcome::store;
    case CHAR_ESC:
        return Outcome::drop;
    case ' ':
    case 'Q':
        flip_plane_bit(ch == ' ' ? d.page_plane : d.quiet_plane, k);
        draw_cell(day, k);
        k = (k + 1) % HALF_HOURS_PER_DAY; // wraps within the day
        break;
    case 'C':
        std::memset(d.page_plane, 0, PLANE_BYTES);
        std::memset(d.quiet_plane, 0, PLANE_BYTES);
        fill_char_row(cell_col(0), day_row(day), HALF_HOURS_PER_DAY, int16_t(normal_color),
                      CELL_OFF);
        k = 0;
        break;
    case 'S':
        std::memset(d.page_plane, 0xFF, PLANE_BYTES);
        std::memset(d.quiet_plane, 0xFF, PLANE_BYTES);
        fill_char_row(cell_col(0), day_row(day), HALF_HOURS_PER_DAY, int16_t(highlight_color),
                      CELL_ON);
        k = 0;
        break;
    case 'D':
        for (int other = 0; other < DAYS_PER_WEEK; ++other) {
            schedule_copy[other] = d;
            draw_day(other);
            draw_alarm_name(other);
        }
        k = 0;
        break;
    case 'A':
        pick_alarm(day);
        draw_alarm_name(day);
        break;
    default:
        break;
    }
    return Outcome::stay;
}

void handle_extended(uint8_t scan, int& day, int& k) {
    switch (scan) {
    case SCAN_F1:
        show_help("ring_times", 0);
        break;
    case SCAN_HOME:
        unhighlight_labels(day);
        k = 0;
        break;
    case SCAN_END:
        unhighlight_labels(day);
        k = LAST_HALF_HOUR;
        break;
    case SCAN_UP:
        unhighlight_labels(day);
        day = (day + DAYS_PER_WEEK - 1) % DAYS_PER_WEEK;
        break;
    case SCAN_DOWN:
        unhighlight_labels(day);
        day = (day + 1) % DAYS_PER_WEEK;
        break;
    case SCAN_LEFT:
        k = (k + LAST_HALF_HOUR) % HALF_HOURS_PER_DAY;
        break;
    case SCAN_RIGHT:
        k = (k + 1) % HALF_HOURS_PER_DAY;
        break;
    default:
        break;
    }
}

} // namespace

int16_t edit_ring_schedule(Window* w) {
    if (!config_record || !open_window(&ring_window)) return w->current;

    mouse_hide();
    load_copy();
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        draw_day(day);
        draw_alarm_name(day);
    }
    mouse_show();

    int day = 0, k = 0; // Sunday, 12:00 am
    Outcome outcome = Outcome::stay;
    while (outcome == Outcome::stay) {
        mouse_hide();
        draw_time_line(day, k);
        highlight_labels(day);
        set_cursor_pos(cell_col(k), day_row(day));
        mouse_show();

        const InputWake input = wait_for_input();
        if (input == WAKE_RIGHT) break; // right click: leave, storing nothing
        if (input == WAKE_LEFT) continue;

        const uint16_t key = uint16_t(read_key(0));
        mouse_hide();
        if (key_char(key) != 0)
            outcome = handle_char(ascii_upper(key_char(key)), day, k);
        else
            handle_extended(key_scan(key), day, k);
        if (outcome == Outcome::stay) mouse_show();
    }
    if (outcome == Outcome::store) store_copy();

    mouse_show();
    close_window(&ring_window);
    return w->current;
}
