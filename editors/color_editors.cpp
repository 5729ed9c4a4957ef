// The color editors: the 16 x 16 grid that picks one color word, its cursor and the live
// preview. The menu rows that start them are in the menu tree; the grid's window is in
// editor_windows.cpp.
#include "editors/color_editors.h"

#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

namespace {

constexpr int GRID_SIZE = 16;

// The color word behind each row of the Menu colors and Chat colors submenus; null on
// the separator rows.
uint16_t* const menu_color_words[] = {&border_color, &normal_color, &highlight_color,
                                      nullptr,       &bar_on_color, &bar_off_color};
uint16_t* const chat_color_words[] = {&sysop_text_color, &caller_text_color, nullptr,
                                      &label_color,      &info_color,        &mtasker_color};

template <int N> uint16_t* color_word_at(uint16_t* const (&words)[N], int16_t index) {
    return index >= 0 && index < N ? words[index] : nullptr;
}

// Rows 3 and 4 of the sample menu as the row under the select bar and a chosen row look.
void paint_menu_bars() {
    fill_attr_row(menu_preview.left, int16_t(menu_preview.top + 3), menu_preview.width,
                  int16_t(bar_on_color));
    fill_attr_row(menu_preview.left, int16_t(menu_preview.top + 4), menu_preview.width,
                  int16_t(bar_off_color));
}

void paint_menu_preview() {
    redraw_window(&menu_preview);
    paint_menu_bars();
}

// The chat sketch: attributes over its rows, then the multitasker name and the status
// word in their own colors. The row texts themselves are never rewritten.
void paint_chat_preview() {
    const Window& w = chat_preview;
    auto row = [&](int i, uint16_t color) {
        fill_attr_row(w.left, int16_t(w.top + i), w.width, int16_t(color));
    };
    row(0, label_color);
    put_string(int16_t(w.left + 17), w.top, int16_t(mtasker_color), "MTASKER");
    row(1, sysop_text_color);
    row(2, sysop_text_color);
    row(3, label_color);
    row(4, caller_text_color);
    row(5, caller_text_color);
    row(6, label_color);
    put_string(int16_t(w.left + 13), int16_t(w.top + 6), int16_t(info_color), "stat");
}

void paint_preview(int preview_kind) {
    if (preview_kind == PREVIEW_MENU) paint_menu_preview();
    if (preview_kind == PREVIEW_CHAT) paint_chat_preview();
}

} // namespace

int16_t edit_menu_color(Window* w) {
    // open_window has drawn the frame and the rows; only the two bar rows remain.
    if (!open_window(&menu_preview)) return w->current;
    paint_menu_bars();
    if (uint16_t* color = color_word_at(menu_color_words, w->current))
        pick_color(color, PREVIEW_MENU);
    close_window(&menu_preview);
    return w->current;
}

int16_t edit_chat_color(Window* w) {
    if (!open_window(&chat_preview)) return w->current;
    paint_chat_preview();
    if (uint16_t* color = color_word_at(chat_color_words, w->current))
        pick_color(color, PREVIEW_CHAT);
    close_window(&chat_preview);
    return w->current;
}

namespace {

// What a key or a click did in the picker: the grid stays, or the picker ends keeping the
// color the grid shows, or ends putting the old color back.
enum class Outcome { stay, keep, cancel };

// The picker's place on the grid: the cell it is on and the cell that shows the mark (-1:
// none yet).
struct GridCursor {
    int col;
    int row;
    int marked_col = -1;
    int marked_row = -1;
};

void mark_cell(GridCursor& g) {
    if (g.col == g.marked_col && g.row == g.marked_row) return;
    const int16_t left = color_grid.left, top = color_grid.top;
    mouse_hide();
    set_cursor_pos(int16_t(left + g.col), int16_t(top + g.row));
    invert_attr(int16_t(left + g.col), int16_t(top + g.row));
    mouse_show();
    g.marked_col = g.col;
    g.marked_row = g.row;
}

Outcome handle_char(uint8_t ch) {
    if (ch == CHAR_ENTER) return Outcome::keep; // Enter keeps what the grid shows
    if (ch == CHAR_ESC) return Outcome::cancel;
    return Outcome::stay;
}

// An extended key: the arrows move over the grid, wrapping at its edges, and take the
// color of the new cell; F1 shows the help.
void handle_extended(uint8_t scan, GridCursor& g, uint16_t* color, int preview_kind) {
    const int16_t left = color_grid.left, top = color_grid.top;
    bool moved = true;
    switch (scan) {
    case SCAN_UP:
        g.row = (g.row + GRID_SIZE - 1) % GRID_SIZE;
        break;
    case SCAN_DOWN:
        g.row = (g.row + 1) % GRID_SIZE;
        break;
    case SCAN_LEFT:
        g.col = (g.col + GRID_SIZE - 1) % GRID_SIZE;
        break;
    case SCAN_RIGHT:
        g.col = (g.col + 1) % GRID_SIZE;
        break;
    case SCAN_F1:
        moved = false;
        show_help("colors", 0);
        // The help window leaves the cursor where it stood; put it back on the mark,
        // which the closed window's cells brought back.
        set_cursor_pos(int16_t(left + g.col), int16_t(top + g.row));
        break;
    default:
        return;
    }
    if (moved) {
        // Unmark the old cell; the next pass marks the new one.
        invert_attr(int16_t(left + g.marked_col), int16_t(top + g.marked_row));
        g.marked_col = g.marked_row = -1;
        *color = uint16_t(g.row * GRID_SIZE + g.col);
    }
    paint_preview(preview_kind);
}

} // namespace

void pick_color(uint16_t* color, int preview_kind) {
    const uint16_t old_value = *color;
    // Without its grid the picker has nothing to show; the color stays as it is.
    if (!open_window(&color_grid)) return;
    const int16_t left = color_grid.left, top = color_grid.top;
    for (int y = 0; y < GRID_SIZE; ++y)
        for (int x = 0; x < GRID_SIZE; ++x)
            set_attr(int16_t(left + x), int16_t(top + y), int16_t(y * GRID_SIZE + x));

    // The grid offers 0 to 255 only; a larger word from a damaged file starts on the cell
    // of its low byte and keeps its whole value until the sysop moves.
    GridCursor g{.col = *color & 0x0F, .row = (*color >> 4) & 0x0F};

    Outcome outcome = Outcome::stay;
    while (outcome == Outcome::stay) {
        mark_cell(g);
        const InputWake input = wait_for_input();
        if (input == WAKE_RIGHT) { // right click: cancel
            outcome = Outcome::cancel;
            break;
        }
        if (input == WAKE_LEFT) continue; // left click: nothing to choose on the grid

        const uint16_t key = uint16_t(read_key(0));
        if (key_char(key) != 0) {
            outcome = handle_char(key_char(key));
        } else {
            mouse_hide();
            handle_extended(key_scan(key), g, color, preview_kind);
            mouse_show();
        }
    }
    if (outcome == Outcome::cancel) *color = old_value;
    close_window(&color_grid);
}
