// Windows: item texts and their markup, frames and shadows, opening and closing with the
// cells underneath kept, and the message box. Choosing a row is left to menus/.
#include "ui/window.h"

#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "settings/working_vars.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The markup before one character, at p: '~' flips on and '&' marks the character alone;
// answers whether the character is highlighted, with p moved past the sign.
bool take_markup(const char*& p, bool& on) {
    if (*p == '~') {
        on = !on;
        ++p;
        return on;
    }
    if (*p == '&') {
        ++p;
        return true;
    }
    return on;
}

// One drawn character of an item text, with the markup before it consumed: '~' flips the
// highlight switch and '&' marks a hot key, neither takes a cell, and the character right
// after either is always drawn, even a '~' or '&'. A markup sign at the very end of a
// text has nothing to draw and ends the text.
struct MarkupWalk {
    const char* text;
    const char* p;
    bool on = false;

    explicit MarkupWalk(const char* t) : text(t ? t : ""), p(text) {}

    // Sets ch, whether it is highlighted and its index in the text; false at the end.
    bool next(uint8_t& ch, bool& highlighted, int& index) {
        if (*p == 0) return false;
        highlighted = take_markup(p, on);
        if (*p == 0) return false;
        index = int(p - text);
        ch = uint8_t(*p++);
        return true;
    }
};

// Cells from index on: count characters of text in one attribute.
void draw_run(int index, const char* text, size_t count, uint8_t attr) {
    if (index >= 0 && count <= size_t(SCREEN_CELLS - index)) {
        uint8_t* cell = screen_buffer + index * 2;
        for (size_t i = 0; i < count; ++i) {
            cell[i * 2] = uint8_t(text[i]);
            cell[i * 2 + 1] = attr;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) put_cell(int16_t(index + int(i)), 0, attr, uint8_t(text[i]));
}

// The attributes of count cells from index on.
void color_run(int index, size_t count, uint8_t attr) {
    if (index >= 0 && count <= size_t(SCREEN_CELLS - index)) {
        uint8_t* cell = screen_buffer + index * 2;
        for (size_t i = 0; i < count; ++i) cell[i * 2 + 1] = attr;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const int at = index + int(i);
        if (unsigned(at) >= unsigned(SCREEN_CELLS)) {
            ++dropped_cell_writes;
            continue;
        }
        screen_buffer[at * 2 + 1] = attr;
    }
}

// A text with its markup, as MarkupWalk reads it, walked from a cell on in runs of one
// color: each run between two marks in one go (a menu's rows are drawn again, and the bar's
// old row colored again, at every move of its bar). run(index, chars, count, attr) is
// given each run. Answers the cells the text takes.
template <typename Run> int walk_markup_runs(int16_t x, int16_t y, const char* text, Run run) {
    const uint8_t normal = uint8_t(normal_color), highlight = uint8_t(highlight_color);
    const int start = y * SCREEN_COLS + x;
    int index = start;
    bool on = false;
    for (const char* p = text;;) {
        const bool highlighted = take_markup(p, on);
        if (*p == 0) return index - start;
        run(index++, p++, 1, highlighted ? highlight : normal);
        const size_t plain = std::strcspn(p, "~&");
        run(index, p, plain, on ? highlight : normal);
        index += int(plain);
        p += plain;
    }
}

// The characters of a text with its markup, from a cell on; answers the cells it took.
int draw_markup(int16_t x, int16_t y, const char* text) {
    return walk_markup_runs(x, y, text, draw_run);
}

void draw_field(int16_t x, int16_t y, int16_t k, int16_t type, const void* data) {
    const int16_t attr = int16_t(normal_color);
    if (type == ITEM_STRING) {
        const char* value = data ? static_cast<const char*>(data) : "";
        // Written whole, even past the run: a one-cell field followed by blanks shows a
        // longer text over those blanks (the about box's build date).
        put_string(x, y, attr, value);
        size_t length = std::strlen(value);
        if (length < size_t(k))
            fill_char_row(int16_t(x + length), y, int16_t(k - length), attr, ' ');
        return;
    }
    char digits[8] = "";
    if (data) std::snprintf(digits, sizeof digits, "%d", *static_cast<const int16_t*>(data));
    int16_t n = int16_t(std::strlen(digits));
    int16_t shown = n < k ? n : k; // a longer number is cut to the run
    for (int16_t i = 0; i < shown; ++i) put_cell(int16_t(x + i), y, attr, uint8_t(digits[i]));
    if (n < k) fill_char_row(int16_t(x + n), y, int16_t(k - n), attr, ' ');
}

void note_window_opened(Window* w) {
    if (window_stack.depth < WINDOW_STACK_SIZE) window_stack.windows[window_stack.depth] = w;
    ++window_stack.depth;
}

// A close of anything but the newest open window is counted, and the window is taken out
// of the stack wherever it stands so that the check goes on for the others.
void note_window_closed(Window* w) {
    WindowStack& s = window_stack;
    const int stored = s.depth < WINDOW_STACK_SIZE ? s.depth : WINDOW_STACK_SIZE;
    if (s.depth > WINDOW_STACK_SIZE) { // the newest ones were not kept: trust the close
        --s.depth;
        return;
    }
    if (stored > 0 && s.windows[stored - 1] == w) {
        --s.depth;
        return;
    }
    ++s.out_of_order_closes;
    for (int i = stored - 1; i >= 0; --i) {
        if (s.windows[i] != w) continue;
        for (int j = i; j + 1 < stored; ++j) s.windows[j] = s.windows[j + 1];
        --s.depth;
        return;
    }
}

// A menu's draw hook draws its whole window again at every move of the bar, and nearly
// always draws what it drew the time before: the same frame and rows in the same colors.
// The cells of a window's last whole redraw are kept with all they were drawn from (its
// place and size, its rows' texts and kinds, the three colors), and while none of that has
// changed a redraw copies them back instead of drawing: the buffer ends as the drawing
// would leave it. Only a window whose redraw writes every cell of its frame's rectangle and
// nothing outside it is kept (rows as wide as the window, no fields, on the screen), so
// that the cells underneath never show through and the copy leaves nothing out.
struct KeptRedraw {
    const Window* w = nullptr;
    int16_t left = 0, top = 0, width = 0, height = 0;
    const MenuItem* items = nullptr;
    uint16_t border = 0, normal = 0, highlight = 0;
    std::vector<int16_t> types;
    std::vector<uint32_t> text_starts; // where each row's text starts in texts
    std::string texts;                 // each row's text and its NUL
    std::vector<uint8_t> cells;        // the frame's rectangle, row after row
};

constexpr int KEPT_REDRAWS = 4;
KeptRedraw kept_redraws[KEPT_REDRAWS];
int next_kept_redraw;

const char* text_or_empty(const char* text) {
    return text ? text : "";
}

// The cells a row's text takes, as draw_markup writes them.
int text_cells(const char* text) {
    MarkupWalk walk(text);
    uint8_t ch;
    bool highlighted;
    int index, cells = 0;
    while (walk.next(ch, highlighted, index)) ++cells;
    return cells;
}

// Whether a whole redraw of w writes exactly its frame's rectangle.
bool redraw_fills_frame(const Window* w) {
    if (!w->items || w->width <= 0 || w->height <= 0) return false;
    if (w->left < 1 || w->top < 1 || w->left + w->width >= SCREEN_COLS ||
        w->top + w->height >= SCREEN_ROWS)
        return false;
    for (int16_t i = 0; i < w->height; ++i) {
        const MenuItem& item = w->items[i];
        if (item.type == ITEM_STRING || item.type == ITEM_NUMBER) return false;
        if (item.type != ITEM_SEPARATOR && text_cells(item.text) != w->width) return false;
    }
    return true;
}

// The frame's rectangle: from the column left of the window and the row above it.
int frame_cell(const KeptRedraw& k, int row) {
    return (k.top - 1 + row) * SCREEN_COLS + k.left - 1;
}

bool still_current(const KeptRedraw& k, const Window* w) {
    if (k.w != w || k.left != w->left || k.top != w->top || k.width != w->width ||
        k.height != w->height || k.items != w->items || k.border != border_color ||
        k.normal != normal_color || k.highlight != highlight_color)
        return false;
    for (int16_t i = 0; i < w->height; ++i) {
        const MenuItem& item = w->items[i];
        if (item.type != k.types[size_t(i)] ||
            std::strcmp(text_or_empty(item.text), k.texts.data() + k.text_starts[size_t(i)]) != 0)
            return false;
    }
    return true;
}

void keep_redraw(const Window* w) {
    KeptRedraw* slot = nullptr;
    for (KeptRedraw& k : kept_redraws)
        if (k.w == w) slot = &k;
    if (!redraw_fills_frame(w)) {
        if (slot) *slot = KeptRedraw{};
        return;
    }
    if (!slot) {
        slot = &kept_redraws[next_kept_redraw];
        next_kept_redraw = (next_kept_redraw + 1) % KEPT_REDRAWS;
    }
    KeptRedraw& k = *slot;
    k.w = w;
    k.left = w->left;
    k.top = w->top;
    k.width = w->width;
    k.height = w->height;
    k.items = w->items;
    k.border = border_color;
    k.normal = normal_color;
    k.highlight = highlight_color;
    k.types.clear();
    k.text_starts.clear();
    k.texts.clear();
    for (int16_t i = 0; i < w->height; ++i) {
        const MenuItem& item = w->items[i];
        k.types.push_back(item.type);
        k.text_starts.push_back(uint32_t(k.texts.size()));
        k.texts += text_or_empty(item.text);
        k.texts += '\0';
    }
    const size_t row_bytes = size_t(w->width + 2) * 2;
    k.cells.resize(row_bytes * size_t(w->height + 2));
    for (int row = 0; row < w->height + 2; ++row)
        std::memcpy(k.cells.data() + row_bytes * size_t(row),
                    screen_buffer + frame_cell(k, row) * 2, row_bytes);
}

// Copies the kept cells of w's last whole redraw back, when they are still what a redraw
// draws; false when w must be drawn.
bool copy_kept_redraw(const Window* w) {
    for (const KeptRedraw& k : kept_redraws) {
        if (k.w != w) continue;
        if (!still_current(k, w)) return false;
        const size_t row_bytes = size_t(k.width + 2) * 2;
        for (int row = 0; row < k.height + 2; ++row)
            std::memcpy(screen_buffer + frame_cell(k, row) * 2,
                        k.cells.data() + row_bytes * size_t(row), row_bytes);
        ++window_redraws_copied;
        return true;
    }
    return false;
}

} // namespace

WindowStack window_stack;
long window_redraws_copied;

void reset_window_state() {
    window_stack = {};
    window_redraws_copied = 0;
    for (KeptRedraw& k : kept_redraws) k = KeptRedraw{};
    next_kept_redraw = 0;
}

StartRecords start_records(std::initializer_list<Window*> windows) {
    StartRecords records;
    for (Window* w : windows) records.emplace_back(w, *w);
    return records;
}

void reset_windows(const StartRecords& records) {
    for (const auto& [w, start] : records) {
        std::free(w->saved_cells);
        *w = start;
    }
}

bool item_selectable(const MenuItem& item) {
    return item.text && item.text[0] == ' ';
}

int16_t item_text_cells(const char* text) {
    int16_t cells = 0;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '&' && *p != '~') ++cells;
    return cells;
}

bool find_item_field(const char* text, int16_t* offset, int16_t* length) {
    const char* star = text ? std::strchr(text, '*') : nullptr;
    if (!star) return false;
    MarkupWalk walk(text);
    uint8_t ch;
    bool highlighted;
    int index;
    int16_t cell = 0;
    while (walk.next(ch, highlighted, index) && index != star - text) ++cell;
    int16_t run = 0;
    while (star[run] == '*') ++run;
    *offset = cell;
    *length = run;
    return true;
}

void draw_item_text(int16_t x, int16_t y, int16_t width, const char* text, int16_t type,
                    const void* data) {
    if (type == ITEM_SEPARATOR) {
        put_cell(int16_t(x - 1), y, int16_t(border_color), 195);
        fill_char_row(x, y, width, int16_t(border_color), 196);
        put_cell(int16_t(x + width), y, int16_t(border_color), 180);
        return;
    }
    MarkupWalk walk(text);
    draw_markup(x, y, walk.text);

    if ((type == ITEM_STRING || type == ITEM_NUMBER) && walk.text[0] == ' ') {
        int16_t offset, k;
        if (find_item_field(walk.text, &offset, &k))
            draw_field(int16_t(x + offset), y, k, type, data);
    }
}

void draw_text_line(int16_t x, int16_t y, int16_t width, const char* text) {
    const int cells = draw_markup(x, y, text ? text : "");
    if (cells < width)
        fill_char_row(int16_t(x + cells), y, int16_t(width - cells), int16_t(uint8_t(normal_color)),
                      ' ');
}

void recolor_item(int16_t x, int16_t y, const char* text) {
    walk_markup_runs(
        x, y, text ? text : "",
        [](int index, const char*, size_t count, uint8_t attr) { color_run(index, count, attr); });
}

void draw_items(Window* w) {
    if (!w || !w->items) return;
    for (int16_t i = 0; i < w->height; ++i) {
        const MenuItem& item = w->items[i];
        draw_item_text(w->left, int16_t(w->top + i), w->width, item.text, item.type, item.data);
    }
}

int16_t open_window(Window* w) {
    if (!w || w->is_open != 0) return 0;
    if (w->items && w->width == 0 && w->height > 0) w->width = item_text_cells(w->items[0].text);
    if (w->width < 0 || w->height < 0) return 0;

    const size_t cells = size_t(w->width + 3) * size_t(w->height + 3);
    w->saved_cells = static_cast<uint8_t*>(std::malloc(cells * 2));
    if (!w->saved_cells) return 0;

    w->is_open = 1;
    note_window_opened(w);
    mouse_hide();
    const int16_t frame_left = int16_t(w->left - 1);
    const int16_t frame_top = int16_t(w->top - 1);
    save_rect(frame_left, frame_top, int16_t(w->width + 3), int16_t(w->height + 3), w->saved_cells);
    draw_frame(frame_left, frame_top, w->width, int16_t(w->height + 1), int16_t(border_color));
    if (!w->items) {
        fill_rect(w->left, w->top, w->width, w->height, int16_t(border_color), ' ');
        set_cursor_pos(int16_t(w->left + w->width), int16_t(w->top + w->height));
    } else {
        draw_items(w);
        set_cursor_pos(w->left, w->top);
    }
    // The shadow: the row under the frame and the column right of it, characters kept.
    fill_attr_row(int16_t(w->left + 1), int16_t(w->top + w->height + 1), int16_t(w->width + 1),
                  SHADOW_ATTR);
    fill_attr_col(int16_t(w->left + w->width + 1), w->top, int16_t(w->height + 1), SHADOW_ATTR);
    mouse_show();
    return 1;
}

void close_window(Window* w) {
    if (!w || w->is_open == 0) return;
    w->is_open = 0;
    note_window_closed(w);
    mouse_hide();
    if (w->saved_cells)
        restore_rect(int16_t(w->left - 1), int16_t(w->top - 1), int16_t(w->width + 3),
                     int16_t(w->height + 3), w->saved_cells);
    mouse_show();
    std::free(w->saved_cells);
    w->saved_cells = nullptr;
}

int16_t print_at(int16_t x, int16_t y, int16_t attr, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int formatted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (formatted < 0) return 0; // a conversion that failed writes nothing
    put_string(x, y, attr, buffer);
    return int16_t(std::strlen(buffer));
}

int16_t redraw_window(Window* w) {
    if (!w) return 0;
    if (copy_kept_redraw(w)) return 0;
    draw_window_whole(w);
    keep_redraw(w);
    return 0;
}

void draw_window_whole(Window* w) {
    draw_frame(int16_t(w->left - 1), int16_t(w->top - 1), w->width, int16_t(w->height + 1),
               int16_t(border_color));
    draw_items(w);
}

void wait_and_swallow() {
    if (wait_for_input() == WAKE_KEY) read_key(0);
}

void discard_presses() {
    mouse_pressed(1);
    mouse_pressed(2);
}

void show_message(Window* w) {
    if (!open_window(w)) return;
    discard_presses();
    if (w->draw_hook) w->draw_hook(w);
    wait_and_swallow();
    close_window(w);
}
