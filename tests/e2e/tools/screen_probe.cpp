// A small program on the real terminal layer for end-to-end tests: draws known cells
// (a frame, shades, all 256 characters, all 256 attributes) and shows the key codes and
// mouse presses that reach the program.
//
//   screen_probe [--mouse] [--block] [--exit=HEX] [--abort=HEX]
//
// --mouse resets the mouse driver and shows the pointer, so the terminal reports clicks;
// --block asks for the block cursor; the key with code --exit (default 4400, F10) ends it
// with exit code 0, the key with code --abort makes it abort().
//
// Layout: row 0 the title at column 0 and the cursor at column 20; rows 1-3 a frame of
// inner width 3 in attribute 1F; row 4 characters 176 177 178 219 254 in attribute 07;
// rows 5-8 characters 0-255, 64 a row; rows 9-24 columns 0-31 attribute (row - 9) * 16 +
// column / 2 with character 'x'; row 9 from column 40 "last XXXX" (the last key code),
// rows 10-23 from column 40 a log of "key XXXX" and "left C,R"/"right C,R" lines;
// the bottom-right cell '*' in attribute 4E.
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "shell/display.h"
#include "terminal/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int log_lines;

void log_line(const std::string& text) {
    constexpr int first = 10, count = 14, col = 40;
    if (log_lines == count) {
        for (int row = first; row < first + count - 1; ++row)
            for (int x = col; x < SCREEN_COLS; ++x)
                put_cell(int16_t(x), int16_t(row), cell_attr(x, row + 1), cell_char(x, row + 1));
        --log_lines;
    }
    const int16_t row = int16_t(first + log_lines++);
    fill_char_row(col, row, SCREEN_COLS - col, 0x07, ' ');
    put_string(col, row, 0x07, text.c_str());
}

void draw() {
    fill_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, 0x07, ' ');
    put_string(0, 0, 0x07, "screen_probe");
    draw_frame(0, 1, 3, 2, 0x1F);
    const uint8_t shades[] = {176, 177, 178, 219, 254};
    for (int i = 0; i < 5; ++i) put_cell(int16_t(i), 4, 0x07, shades[i]);
    for (int ch = 0; ch < 256; ++ch)
        put_cell(int16_t(ch % 64), int16_t(5 + ch / 64), 0x07, int16_t(ch));
    for (int attr = 0; attr < 256; ++attr) {
        put_cell(int16_t(attr % 16 * 2), int16_t(9 + attr / 16), int16_t(attr), 'x');
        put_cell(int16_t(attr % 16 * 2 + 1), int16_t(9 + attr / 16), int16_t(attr), 'x');
    }
    put_string(40, 9, 0x07, "last none");
    put_cell(79, 24, 0x4E, '*');
    set_cursor_pos(20, 0);
}

uint16_t hex_option(const char* arg, const char* name, uint16_t fallback) {
    size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return fallback;
    return uint16_t(std::strtoul(arg + n, nullptr, 16));
}

} // namespace

int main(int argc, char** argv) {
    bool mouse = false, block = false;
    uint16_t exit_key = 0x4400, abort_key = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mouse") == 0) mouse = true;
        if (std::strcmp(argv[i], "--block") == 0) block = true;
        exit_key = hex_option(argv[i], "--exit=", exit_key);
        abort_key = hex_option(argv[i], "--abort=", abort_key);
    }
    init_display();
    draw();
    if (block) set_cursor_shape(CursorShape::block);
    mouse_active = 0;
    if (mouse) {
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        mouse_call(1);
    }
    for (;;) {
        const int16_t what = wait_for_input();
        char text[32];
        if (what == 0) {
            const uint16_t code = uint16_t(read_key(0));
            std::snprintf(text, sizeof text, "last %04X", code);
            put_string(40, 9, 0x07, text);
            std::snprintf(text, sizeof text, "key %04X", code);
            log_line(text);
            if (code == exit_key) break;
            if (abort_key && code == abort_key) std::abort();
        } else {
            int16_t bx = 0, cx = 0, dx = 0;
            mouse_call(3, &bx, &cx, &dx);
            std::snprintf(text, sizeof text, "%s %d,%d", what == 1 ? "left" : "right", cx / 8,
                          dx / 8);
            log_line(text);
        }
    }
    terminal->restore();
    return 0;
}
