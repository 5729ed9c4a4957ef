// The Changes window: a heading, the rows of change_rows under a select bar that scrolls
// them, and "Revert all" at the foot, with the row's description on the description line.
// A revert puts the field back at once; the menus under the window are drawn again with
// the value, and the list is made afresh.
#include "shell/changes_window.h"

#include "editors/session_control.h"
#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "screen/screen.h"
#include "settings/compare_and_swap.h"
#include "settings/record_merge.h"
#include "settings/working_vars.h"
#include "shell/change_rows.h"
#include "shell/disk_watch.h"
#include "shell/menu_tree.h"
#include "shell/message_rows.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int BOX_CELLS = 74;
constexpr int16_t BOX_TOP = 5;
constexpr int MOST_LIST_ROWS = 13; // the frame's last row on 22, its shadow on 23
constexpr int HEAD_ROWS = 2;       // the heading and a separator
constexpr int FOOT_ROWS = 2;       // a separator and "Revert all"
constexpr int THEIRS_CELLS = 8;    // " theirs " at the end of another program's row
constexpr int16_t MARK_COL = BOX_CELLS - 2;

// The rows' texts, padded to the window's width (a window draws only what its rows hold).
std::string blank_row, heading_row, revert_all_text;
MenuItem box_rows[HEAD_ROWS + MOST_LIST_ROWS + FOOT_ROWS];

MenuItem revert_all_rows[] = {
    {"~Revert every change?~", ITEM_PLAIN, nullptr, nullptr},
    {" &Yes                ", ITEM_PLAIN, nullptr, nullptr},
    {" &No                 ", ITEM_PLAIN, nullptr, nullptr},
};

MenuItem no_changes_rows[] = {
    {" Nothing has changed since the file was read. ", ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue...                 ", ITEM_PLAIN, nullptr, nullptr},
};

} // namespace

Window changes_box = {.left = (SCREEN_COLS - BOX_CELLS) / 2,
                      .top = BOX_TOP,
                      .width = BOX_CELLS,
                      .height = HEAD_ROWS + FOOT_ROWS + 1,
                      .kind = KIND_MENU,
                      .items = box_rows,
                      .help_topic = "changes"};
Window revert_all_pick = {
    .left = 29, .top = 10, .height = 3, .current = 2, .kind = KIND_PICK, .items = revert_all_rows};
Window no_changes_box = {
    .left = 16, .top = 10, .height = 2, .kind = KIND_MESSAGE, .items = no_changes_rows};

namespace {

const StartRecords CHANGES_WINDOWS =
    start_records({&changes_box, &revert_all_pick, &no_changes_box});

// What the window works from while it is open.
struct Changes {
    DiskState disk;   // the file as it was looked at when the window opened
    FieldValues base; // the settings as read
    std::vector<ChangeRow> rows;
    int bar = 0;      // the row under the bar; rows.size() is "Revert all"
    int first = 0;    // the list row shown at the top
    std::string note; // shown on the description line instead of the row's own text
};

int list_rows(const Changes& c) {
    return std::min(int(c.rows.size()), MOST_LIST_ROWS);
}

// The settings as they stand against the file as read and, when it changed on disk, as
// another program left it.
void make_rows(Changes& c) {
    const FieldValues ours = read_all_fields();
    TheirSide their;
    if (!same_disk_state(c.disk, expected_disk_state())) {
        if (c.disk.presence == DiskState::read) {
            their.state = TheirSide::changed;
            their.values = values_of_disk_state(c.disk);
            their.clashes = merge_fields(c.base, their.values, ours).conflicts;
        } else {
            their.state =
                c.disk.presence == DiskState::missing ? TheirSide::gone : TheirSide::unreadable;
        }
    }
    c.rows = change_rows(c.base, ours, their);
    const int last = int(c.rows.size());
    c.bar = std::clamp(c.bar, 0, last);
}

bool has_own_rows(const Changes& c) {
    return std::any_of(c.rows.begin(), c.rows.end(), [](const ChangeRow& r) { return !r.theirs; });
}

void put_text(int16_t col, int16_t row, int16_t attr, const std::string& text, size_t cells) {
    std::string shown = text.substr(0, cells);
    if (text.size() > cells && cells > 3) shown.replace(cells - 3, 3, "...");
    shown.resize(cells, ' ');
    put_string(col, row, attr, shown.c_str());
}

int16_t row_on_screen(int list_row) {
    return int16_t(BOX_TOP + HEAD_ROWS + list_row);
}

int16_t revert_all_row(const Changes& c) {
    return int16_t(BOX_TOP + HEAD_ROWS + list_rows(c) + 1);
}

void draw_description(const Changes& c) {
    clear_description_line();
    std::string text = c.note;
    if (text.empty() && c.bar < int(c.rows.size())) text = c.rows[size_t(c.bar)].description;
    if (text.empty() && c.bar == int(c.rows.size()))
        text = has_own_rows(c) ? "Put every change of yours back as read."
                               : "Only another program's changes: nothing here to revert.";
    put_text(DESCRIPTION_COL, DESCRIPTION_ROW, int16_t(normal_color), text, DESCRIPTION_WIDTH);
}

void draw_list(const Changes& c) {
    const int16_t left = changes_box.left;
    const int shown = list_rows(c);
    mouse_hide();
    for (int k = 0; k < shown; ++k) {
        const ChangeRow& row = c.rows[size_t(c.first + k)];
        const int16_t y = row_on_screen(k);
        put_cell(left, y, int16_t(normal_color), ' ');
        put_text(int16_t(left + 1), y, int16_t(normal_color), row.text,
                 size_t(BOX_CELLS - 1 - THEIRS_CELLS));
        put_text(int16_t(left + BOX_CELLS - THEIRS_CELLS), y, int16_t(highlight_color),
                 row.theirs ? " theirs" : "", THEIRS_CELLS);
        if (c.first + k == c.bar) fill_attr_row(left, y, BOX_CELLS, int16_t(bar_on_color));
    }
    // Arrows on the separators where rows lie beyond the list.
    const int16_t attr = int16_t(border_color);
    put_cell(int16_t(left + MARK_COL), int16_t(BOX_TOP + 1), attr, c.first > 0 ? 0x18 : 0xC4);
    put_cell(int16_t(left + MARK_COL), int16_t(revert_all_row(c) - 1), attr,
             c.first + shown < int(c.rows.size()) ? 0x19 : 0xC4);
    draw_item_text(left, revert_all_row(c), BOX_CELLS, revert_all_text.c_str(), ITEM_PLAIN,
                   nullptr);
    if (c.bar == int(c.rows.size()))
        fill_attr_row(left, revert_all_row(c), BOX_CELLS, int16_t(bar_on_color));
    const int16_t bar_row =
        c.bar < int(c.rows.size()) ? row_on_screen(c.bar - c.first) : revert_all_row(c);
    set_cursor_pos(left, bar_row);
    draw_description(c);
    mouse_show();
}

// Fills the window's record for this many rows and opens it with its heading.
bool open_box(const Changes& c) {
    const int shown = list_rows(c);
    changes_box.height = int16_t(HEAD_ROWS + shown + FOOT_ROWS);
    int n = 0;
    box_rows[n++] = {heading_row.c_str(), ITEM_PLAIN, nullptr, nullptr};
    box_rows[n++] = {"", ITEM_SEPARATOR, nullptr, nullptr};
    for (int k = 0; k < shown; ++k)
        box_rows[n++] = {blank_row.c_str(), ITEM_PLAIN, nullptr, nullptr};
    box_rows[n++] = {"", ITEM_SEPARATOR, nullptr, nullptr};
    box_rows[n++] = {blank_row.c_str(), ITEM_PLAIN, nullptr, nullptr};
    if (!open_window(&changes_box)) return false;
    draw_list(c);
    return true;
}

bool is_tree_menu(const Window* w) {
    return w == &main_menu || w == &menu_colors_menu || w == &chat_colors_menu ||
           w == &session_menu || w == &files_menu;
}

// The menus under the window, drawn again with the settings as they now stand: each is
// closed from the top down and opened again from the bottom up, so that what every one
// keeps underneath is the picture of the ones below it as they now are. The top one's
// bar is the select loop's to paint; the rows chosen in the ones below show as chosen.
void redraw_menus() {
    const int depth = std::min(window_stack.depth, WINDOW_STACK_SIZE);
    std::vector<Window*> menus(window_stack.windows, window_stack.windows + depth);
    for (int i = depth - 1; i >= 0; --i) close_window(menus[size_t(i)]);
    for (int i = 0; i < depth; ++i) {
        Window* w = menus[size_t(i)];
        if (!open_window(w)) continue;
        if (w->draw_hook) w->draw_hook(w);
        if (i + 1 < depth && w->chosen >= 0 && w->chosen < w->height)
            fill_attr_row(w->left, int16_t(w->top + w->chosen), w->width, int16_t(bar_off_color));
    }
}

// Puts a row of the sysop's back. The mouse switch goes back the way its menu row flips
// it, with the driver reset.
void revert(const ChangeRow& row, const FieldValues& base) {
    const uint16_t mouse_before = session_flags & SF_MOUSE;
    revert_row(row, base);
    if ((session_flags & SF_MOUSE) != mouse_before) {
        session_flags ^= SF_MOUSE;
        toggle_mouse(&changes_box);
    }
}

// Reverts, then the menus, the list and the window as they now are. False when nothing
// is left to list.
bool after_revert(Changes& c) {
    close_window(&changes_box);
    redraw_menus();
    make_rows(c);
    if (c.rows.empty()) return false;
    c.first = std::clamp(c.first, 0, std::max(0, int(c.rows.size()) - MOST_LIST_ROWS));
    return open_box(c);
}

bool ask_revert_all() {
    revert_all_pick.current = 2;
    if (!open_window(&revert_all_pick)) return false;
    discard_presses();
    const int16_t chosen = select_item(&revert_all_pick);
    close_window(&revert_all_pick);
    return chosen == 1;
}

enum class Outcome { stay, leave };

// Enter (or a click) on the bar's row.
Outcome choose(Changes& c) {
    if (c.bar == int(c.rows.size())) {
        if (!has_own_rows(c)) return Outcome::stay;
        if (!ask_revert_all()) return Outcome::stay;
        for (const ChangeRow& row : c.rows) revert(row, c.base);
        return after_revert(c) ? Outcome::stay : Outcome::leave;
    }
    const ChangeRow& row = c.rows[size_t(c.bar)];
    if (row.theirs) {
        c.note = "Another program's change: it can't be reverted here.";
        return Outcome::stay;
    }
    revert(row, c.base);
    return after_revert(c) ? Outcome::stay : Outcome::leave;
}

// The bar moved: the list scrolls to keep it in sight.
void follow_bar(Changes& c) {
    const int last = int(c.rows.size());
    if (c.bar > last) c.bar = 0;
    if (c.bar < 0) c.bar = last;
    const int shown = list_rows(c);
    if (c.bar < last) {
        if (c.bar < c.first) c.first = c.bar;
        if (c.bar >= c.first + shown) c.first = c.bar - shown + 1;
    }
}

Outcome handle_click(Changes& c) {
    int16_t bx = 0, cx = 0, dx = 0;
    mouse_call(3, &bx, &cx, &dx);
    const int col = cx / UNITS_PER_CELL;
    const int row = dx / UNITS_PER_CELL;
    if (col < changes_box.left || col >= changes_box.left + BOX_CELLS) return Outcome::stay;
    if (row == revert_all_row(c)) {
        c.bar = int(c.rows.size());
    } else {
        const int k = row - row_on_screen(0);
        if (k < 0 || k >= list_rows(c)) return Outcome::stay;
        c.bar = c.first + k;
    }
    draw_list(c);
    return choose(c);
}

Outcome handle_key(Changes& c, uint16_t code) {
    const uint8_t ch = key_char(code);
    const int page = list_rows(c);
    if (ch == CHAR_ESC) return Outcome::leave;
    if (ch == CHAR_ENTER) return choose(c);
    if (ch == 'r' || ch == 'R') {
        c.bar = int(c.rows.size());
        draw_list(c);
        return choose(c);
    }
    if (ch != 0) return Outcome::stay;
    switch (key_scan(code)) {
    case SCAN_UP:
        --c.bar;
        break;
    case SCAN_DOWN:
        ++c.bar;
        break;
    case SCAN_HOME:
        c.bar = 0;
        break;
    case SCAN_END:
        c.bar = int(c.rows.size());
        break;
    case SCAN_PGUP:
        c.bar = std::max(0, c.bar - page);
        break;
    case SCAN_PGDN:
        c.bar = std::min(int(c.rows.size()), c.bar + page);
        break;
    case SCAN_F1:
        show_help(changes_box.help_topic, 0);
        break;
    default:
        break;
    }
    return Outcome::stay;
}

} // namespace

void reset_changes_window_state() {
    reset_windows(CHANGES_WINDOWS);
    for (MenuItem& row : box_rows) row = MenuItem{};
    blank_row.clear();
    heading_row.clear();
    revert_all_text.clear();
}

void run_changes_window() {
    blank_row.assign(BOX_CELLS, ' ');
    heading_row = padded_row(" ~Changes~ since the file was read", BOX_CELLS);
    revert_all_text = padded_row(" &Revert all", BOX_CELLS);
    Changes c;
    c.disk = look_for_disk_change();
    c.base = values_of_disk_state(expected_disk_state());
    make_rows(c);
    if (c.rows.empty()) {
        show_message(&no_changes_box);
        return;
    }
    c.bar = 0;
    if (!open_box(c)) return;
    discard_presses();
    Outcome outcome = Outcome::stay;
    while (outcome == Outcome::stay) {
        follow_bar(c);
        draw_list(c);
        const InputWake wake = wait_for_input();
        c.note.clear(); // a note stays up until the next key or click
        if (wake == WAKE_RIGHT) break;
        if (wake == WAKE_LEFT)
            outcome = handle_click(c);
        else
            outcome = handle_key(c, uint16_t(read_key(0)));
    }
    if (changes_box.is_open) close_window(&changes_box);
}

void changes_key(Window* w) {
    if (!is_tree_menu(w)) return;
    const int depth = std::min(window_stack.depth, WINDOW_STACK_SIZE);
    for (int i = 0; i < depth; ++i)
        if (!is_tree_menu(window_stack.windows[i])) return;
    run_changes_window();
}
