// Menu selection: the bar over a window's rows, hot keys, clicks, F1 for the row's help, and
// the description line. Drawing the rows is ui/window's; running the chosen row is
// run_window's.
#include "menus/menu_select.h"

#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/run_window.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

Window* top_window;
void (*changes_key_hook)(Window* w);

void reset_menu_select_state() {
    top_window = nullptr;
    changes_key_hook = nullptr;
}

namespace {

constexpr char BLANK_DESCRIPTION[DESCRIPTION_WIDTH + 1] =
    "                                                                     ";
static_assert(sizeof BLANK_DESCRIPTION - 1 == DESCRIPTION_WIDTH);

// The character after the first '&' of a text, or 0 when it has none.
uint8_t hot_key(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (*p == '&') return uint8_t(p[1]);
    return 0;
}

// The row whose hot key is ch, searched from the row after the bar to the last row and
// then from the top, so the bar's own row matches only when no other row does; -1 if none.
int16_t find_hot_key(const Window* w, int16_t bar, uint8_t ch) {
    const uint8_t wanted = ascii_upper(ch);
    const int16_t last = int16_t(w->height - 1);
    const int16_t start = bar >= last ? 0 : int16_t(bar + 1);
    for (int16_t i = start; i <= last; ++i)
        if (hot_key(w->items[i].text) != 0 && ascii_upper(hot_key(w->items[i].text)) == wanted)
            return i;
    for (int16_t i = 0; i <= last; ++i)
        if (hot_key(w->items[i].text) != 0 && ascii_upper(hot_key(w->items[i].text)) == wanted)
            return i;
    return -1;
}

// Takes the bar off the row it was painted on and paints the chosen row as chosen.
void mark_chosen(Window* w, int16_t painted, int16_t index) {
    w->current = w->chosen = index;
    recolor_item(w->left, int16_t(w->top + painted), w->items[painted].text);
    fill_attr_row(w->left, int16_t(w->top + index), w->width, int16_t(bar_off_color));
    set_cursor_pos(w->left, int16_t(w->top + index));
}

void call_hook(Window* w) {
    if (w->draw_hook) w->draw_hook(w);
}

// What a key or a click did: the bar stays in the window, a row is chosen, or the window
// is to be left.
enum class Outcome { stay, choose, leave };

// The select bar in one window: the row it is on, the row it was last painted on, and the
// row chosen once the outcome is choose.
struct Selection {
    Window* w;
    int16_t last;
    int16_t bar;
    int16_t painted;
    int16_t chosen = -1;
};

Outcome choose(Selection& s, int16_t index) {
    if (s.w->items[index].type == ITEM_EXIT) return Outcome::leave;
    s.chosen = index;
    return Outcome::choose;
}

// Paints the bar on its row, and the row's description.
void paint_bar(Selection& s) {
    Window* w = s.w;
    mouse_hide();
    // A menu's own hook draws all its rows again, the old row's colors with them.
    if (w->draw_hook != redraw_window)
        recolor_item(w->left, int16_t(w->top + s.painted), w->items[s.painted].text);
    call_hook(w);
    fill_attr_row(w->left, int16_t(w->top + s.bar), w->width, int16_t(bar_on_color));
    set_cursor_pos(w->left, int16_t(w->top + s.bar));
    s.painted = s.bar;
    w->current = w->chosen = s.bar;
    if (w->descriptions) {
        const char* description = w->descriptions[s.bar];
        if (description)
            draw_text_line(DESCRIPTION_COL, DESCRIPTION_ROW, DESCRIPTION_WIDTH, description);
        else
            clear_description_line();
    }
    mouse_show();
}

// A left press: a selectable row under the pointer is chosen.
Outcome handle_click(Selection& s) {
    Window* w = s.w;
    int16_t bx = 0, cx = 0, dx = 0;
    mouse_call(3, &bx, &cx, &dx);
    const int col = cx / UNITS_PER_CELL;
    const int row = dx / UNITS_PER_CELL;
    if (col < w->left || col > w->left + w->width - 1) return Outcome::stay;
    if (row < w->top || row > w->top + s.last) return Outcome::stay;
    const int16_t index = int16_t(row - w->top);
    if (!item_selectable(w->items[index])) return Outcome::stay;
    const Outcome outcome = choose(s, index);
    if (outcome == Outcome::choose) {
        mouse_hide();
        mark_chosen(w, s.painted, index);
        mouse_show();
    }
    return outcome;
}

// A key with a character: Enter chooses the bar's row, Esc leaves (but the top window),
// the space bar moves down, and a hot key chooses its row.
Outcome handle_char(Selection& s, uint8_t ch) {
    Window* w = s.w;
    if (ch == CHAR_ENTER) {
        const Outcome outcome = choose(s, s.bar);
        if (outcome == Outcome::choose)
            fill_attr_row(w->left, int16_t(w->top + s.bar), w->width, int16_t(bar_off_color));
        return outcome;
    }
    if (ch == CHAR_ESC) return w != top_window ? Outcome::leave : Outcome::stay;
    if (ch == ' ') {
        ++s.bar;
        if (s.bar <= s.last && !item_selectable(w->items[s.bar])) ++s.bar;
        return Outcome::stay;
    }
    const int16_t index = find_hot_key(w, s.bar, ch);
    if (index < 0) return Outcome::stay;
    const Outcome outcome = choose(s, index);
    if (outcome == Outcome::choose) mark_chosen(w, s.painted, index);
    return outcome;
}

// An extended key: F1 asks for help on the bar's row; Home, End and the arrows move the
// bar, over a separator row.
void handle_extended(Selection& s, uint8_t scan) {
    Window* w = s.w;
    switch (scan) {
    case SCAN_F1:
        show_help(w->help_topic, s.bar);
        break;
    case SCAN_F2:
        if (changes_key_hook) changes_key_hook(w);
        break;
    case SCAN_HOME:
        s.bar = 0;
        break;
    case SCAN_UP:
        --s.bar;
        if (s.bar >= 0 && !item_selectable(w->items[s.bar])) --s.bar;
        break;
    case SCAN_END:
        s.bar = s.last;
        break;
    case SCAN_DOWN:
        ++s.bar;
        if (s.bar <= s.last && !item_selectable(w->items[s.bar])) ++s.bar;
        break;
    default:
        break;
    }
}

} // namespace

void clear_description_line() {
    draw_item_text(DESCRIPTION_COL, DESCRIPTION_ROW, DESCRIPTION_WIDTH, BLANK_DESCRIPTION,
                   ITEM_PLAIN, nullptr);
}

int16_t select_item(Window* w) {
    if (!w || !w->items || w->height <= 0) return -1;
    call_hook(w);
    clear_description_line();
    const int16_t last = int16_t(w->height - 1);
    // A current row left outside the window (a caller's guess, a value read from the
    // settings file) would paint and read beyond the rows: start on the first row then.
    const int16_t bar = w->current >= 0 && w->current <= last ? w->current : 0;
    Selection s{.w = w, .last = last, .bar = bar, .painted = bar};

    Outcome outcome = Outcome::stay;
    while (outcome == Outcome::stay) {
        paint_bar(s);
        const InputWake event = wait_for_input();
        if (event == WAKE_LEFT) {
            outcome = handle_click(s);
        } else if (event == WAKE_RIGHT) {
            if (w != top_window) outcome = Outcome::leave;
        } else {
            const uint16_t code = uint16_t(read_key(0));
            if (key_char(code) != 0)
                outcome = handle_char(s, key_char(code));
            else
                handle_extended(s, key_scan(code));
        }
        if (s.bar > last) s.bar = 0;
        if (s.bar < 0) s.bar = last;
    }
    return outcome == Outcome::choose ? s.chosen : int16_t(-1);
}
