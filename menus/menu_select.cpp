#include "menus/menu_select.h"

#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/run_window.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "ui/screen.h"
#include "ui/window.h"

Window* top_window;

namespace {

constexpr char BLANK_DESCRIPTION[DESCRIPTION_WIDTH + 1] =
    "                                                                     ";
static_assert(sizeof BLANK_DESCRIPTION - 1 == DESCRIPTION_WIDTH);

constexpr int UNITS_PER_CELL = 8; // the mouse driver's units per text cell

uint8_t upper(uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? uint8_t(ch - 'a' + 'A') : ch;
}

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
    const uint8_t wanted = upper(ch);
    const int16_t last = int16_t(w->height - 1);
    const int16_t start = bar >= last ? 0 : int16_t(bar + 1);
    for (int16_t i = start; i <= last; ++i)
        if (hot_key(w->items[i].text) != 0 && upper(hot_key(w->items[i].text)) == wanted) return i;
    for (int16_t i = 0; i <= last; ++i)
        if (hot_key(w->items[i].text) != 0 && upper(hot_key(w->items[i].text)) == wanted) return i;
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
    int16_t bar = w->current >= 0 && w->current <= last ? w->current : 0;
    int16_t painted = bar;

    for (;;) {
        mouse_call(2);
        recolor_item(w->left, int16_t(w->top + painted), w->items[painted].text);
        call_hook(w);
        fill_attr_row(w->left, int16_t(w->top + bar), w->width, int16_t(bar_on_color));
        set_cursor_pos(w->left, int16_t(w->top + bar));
        painted = bar;
        w->current = w->chosen = bar;
        if (w->descriptions) {
            clear_description_line();
            const char* description = w->descriptions[bar];
            if (description)
                draw_item_text(DESCRIPTION_COL, DESCRIPTION_ROW, 0, description, ITEM_PLAIN,
                               nullptr);
        }
        mouse_call(1);

        const int16_t event = wait_for_input();
        if (event == 1) {
            int16_t bx = 0, cx = 0, dx = 0;
            mouse_call(3, &bx, &cx, &dx);
            const int col = cx / UNITS_PER_CELL;
            const int row = dx / UNITS_PER_CELL;
            if (col < w->left || col > w->left + w->width - 1) continue;
            if (row < w->top || row > w->top + last) continue;
            const int16_t index = int16_t(row - w->top);
            if (!item_selectable(w->items[index])) continue;
            if (w->items[index].type == ITEM_EXIT) return -1;
            mouse_call(2);
            mark_chosen(w, painted, index);
            mouse_call(1);
            return index;
        }
        if (event == 2) {
            if (w != top_window) return -1;
            continue;
        }

        const uint16_t code = uint16_t(read_key(0));
        const uint8_t ch = key_char(code);
        if (ch != 0) {
            if (ch == 13) {
                if (w->items[bar].type == ITEM_EXIT) return -1;
                fill_attr_row(w->left, int16_t(w->top + bar), w->width, int16_t(bar_off_color));
                return bar;
            }
            if (ch == 27) {
                if (w != top_window) return -1;
            } else if (ch == ' ') {
                ++bar;
                if (bar <= last && !item_selectable(w->items[bar])) ++bar;
            } else {
                const int16_t index = find_hot_key(w, bar, ch);
                if (index >= 0) {
                    if (w->items[index].type == ITEM_EXIT) return -1;
                    mark_chosen(w, painted, index);
                    return index;
                }
            }
        } else {
            switch (key_scan(code)) {
            case SCAN_F1:
                show_help(w->help_topic, bar);
                break;
            case SCAN_HOME:
                bar = 0;
                break;
            case SCAN_UP:
                --bar;
                if (bar >= 0 && !item_selectable(w->items[bar])) --bar;
                break;
            case SCAN_END:
                bar = last;
                break;
            case SCAN_DOWN:
                ++bar;
                if (bar <= last && !item_selectable(w->items[bar])) ++bar;
                break;
            default:
                break;
            }
        }
        if (bar > last) bar = 0;
        if (bar < 0) bar = last;
    }
}
