// The one-line editor and the string and number items built on it. Where an item's field
// lies is ui/window's; the keys come through the idle wait.
#include "ui/line_editor.h"

#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

#include <cstdio>
#include <cstring>

char edit_buffer[81];

void reset_line_editor_state() {
    std::memset(edit_buffer, 0, sizeof edit_buffer);
}

namespace {

// Where an item's field stands on the screen.
struct FieldPlace {
    int16_t col, row, width;
    MenuItem* item;
};

bool has_current_row(const Window* w) {
    return w && w->items && w->current >= 0 && w->current < w->height;
}

// The field of the window's current row; false when the row has no variable or no '*'
// field, in which case there is nothing to edit (an edit over zero cells would store an
// empty text on Enter).
bool current_field(Window* w, FieldPlace& place) {
    if (!has_current_row(w)) return false;
    MenuItem& item = w->items[w->current];
    int16_t offset, length;
    if (!item.data || !find_item_field(item.text, &offset, &length)) return false;
    place = {int16_t(w->left + offset), int16_t(w->top + w->current), length, &item};
    return true;
}

// A row with nothing to edit is only drawn again.
void redraw_current_row(Window* w) {
    if (!has_current_row(w)) return;
    const MenuItem& item = w->items[w->current];
    draw_item_text(w->left, int16_t(w->top + w->current), w->width, item.text, item.type,
                   item.data);
}

void redraw_item(Window* w, const FieldPlace& place) {
    draw_item_text(w->left, place.row, w->width, place.item->text, place.item->type,
                   place.item->data);
}

// Draws the text from offset from to the text end, one cell each.
void draw_text_from(int16_t start, int16_t row, int16_t attr, int from, int length) {
    for (int i = from; i < length; ++i)
        put_cell(int16_t(start + i), row, attr, uint8_t(edit_buffer[i]));
}

} // namespace

char* edit_line(int16_t col, int16_t row, int16_t attr, const char* label, const char* initial,
                int16_t max_length) {
    if (!label) label = "";
    if (!initial) initial = "";
    const int max = max_length > EDIT_MAX_LENGTH ? EDIT_MAX_LENGTH
                    : max_length < 0             ? 0
                                                 : max_length;
    const int d = int(strnlen(initial, size_t(max)));
    std::memset(edit_buffer, 0, sizeof edit_buffer);
    std::memcpy(edit_buffer, initial, size_t(d));

    const int16_t start = int16_t(col + std::strlen(label));
    mouse_hide();
    put_string(col, row, attr, label);
    draw_text_from(start, row, attr, 0, d);
    fill_char_row(int16_t(start + d), row, int16_t(max - d), attr, FIELD_FILL_CHAR);
    mouse_show();

    int length = d; // the text end, as an offset from the field start
    int cursor = 0;
    bool insert = false;
    set_cursor_pos(start, row);
    // The field's overwrite cursor, the PC's normal underline: where the terminal shows
    // shapes, a field's cursor is told from the terminal's own one outside fields.
    set_cursor_shape(CursorShape::underline);

    for (;;) {
        const InputWake event = wait_for_input();
        uint16_t code = event == WAKE_LEFT    ? KEY_CODE_ENTER
                        : event == WAKE_RIGHT ? KEY_CODE_ESC
                                              : uint16_t(read_key(0));
        const uint8_t ch = key_char(code);
        if (ch == CHAR_ENTER || ch == CHAR_ESC) {
            set_cursor_shape(CursorShape::normal);
            if (ch == CHAR_ESC) return nullptr;
            edit_buffer[length] = 0;
            return edit_buffer;
        }
        if (ch == 8 || ch == 127) {
            if (cursor > 0) {
                std::memmove(edit_buffer + cursor - 1, edit_buffer + cursor,
                             size_t(length - cursor));
                --length;
                --cursor;
                edit_buffer[length] = 0;
                draw_text_from(start, row, attr, cursor, length);
                put_cell(int16_t(start + length), row, attr, FIELD_FILL_CHAR);
            }
        } else if (ch >= 32 && ch <= 126) {
            if (cursor < max) {
                if (!insert) {
                    edit_buffer[cursor] = char(ch);
                    if (cursor == length) ++length;
                    put_cell(int16_t(start + cursor), row, attr, ch);
                    ++cursor;
                } else if (length < max) {
                    std::memmove(edit_buffer + cursor + 1, edit_buffer + cursor,
                                 size_t(length - cursor));
                    ++length;
                    edit_buffer[cursor] = char(ch);
                    draw_text_from(start, row, attr, cursor, length);
                    ++cursor;
                }
            }
        } else if (ch == 0) {
            switch (key_scan(code)) {
            case SCAN_HOME:
                cursor = 0;
                break;
            case SCAN_LEFT:
                if (cursor > 0) --cursor;
                break;
            case SCAN_RIGHT:
                if (cursor < length) ++cursor;
                break;
            case SCAN_END:
                cursor = length;
                break;
            case SCAN_INS:
                if (cursor != length) {
                    insert = !insert;
                    set_cursor_shape(insert ? CursorShape::block : CursorShape::underline);
                }
                break;
            case SCAN_DEL:
                if (cursor < length) {
                    std::memmove(edit_buffer + cursor, edit_buffer + cursor + 1,
                                 size_t(length - cursor - 1));
                    --length;
                    edit_buffer[length] = 0;
                    draw_text_from(start, row, attr, cursor, length);
                    put_cell(int16_t(start + length), row, attr, FIELD_FILL_CHAR);
                }
                break;
            default:
                break;
            }
        }
        set_cursor_pos(int16_t(start + cursor), row);
    }
}

void edit_string_item(Window* w) {
    FieldPlace place;
    if (!current_field(w, place)) return redraw_current_row(w);
    // A string setting is a PATH_SIZE buffer, terminator included: a field of 64 cells
    // takes at most 63 characters, and the stored text is always terminated right after
    // what was typed, so what the field shows is exactly what is stored.
    const int16_t limit = place.width < PATH_SIZE - 1 ? place.width : int16_t(PATH_SIZE - 1);
    char* value = static_cast<char*>(place.item->data);
    char* text = edit_line(place.col, place.row, int16_t(normal_color), "", value, limit);
    if (text) {
        const char* name = normalize_name(text);
        const size_t length = strnlen(name, size_t(limit));
        std::memmove(value, name, length);
        std::memset(value + length, 0, size_t(limit) + 1 - length);
    }
    redraw_item(w, place);
}

int16_t parse_number(const char* text) {
    const char* p = text ? text : "";
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint16_t value = 0; // 16-bit arithmetic: an overlong number wraps instead of overflowing
    for (; *p >= '0' && *p <= '9'; ++p) value = uint16_t(value * 10u + unsigned(*p - '0'));
    if (negative) value = uint16_t(0u - value);
    return int16_t(value);
}

void edit_number_item(Window* w) {
    FieldPlace place;
    if (!current_field(w, place)) return redraw_current_row(w);
    int16_t* value = static_cast<int16_t*>(place.item->data);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", *value);
    const char* text =
        edit_line(place.col, place.row, int16_t(normal_color), "", digits, place.width);
    if (text) *value = parse_number(text);
    redraw_item(w, place);
}
