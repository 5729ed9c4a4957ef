#include "shell/display.h"

#include "input/mouse.h"
#include "input/screen_blanker.h"
#include "settings/working_vars.h"
#include "ui/screen.h"
#include "ui/terminal/ncurses_terminal.h"
#include "ui/terminal/terminal.h"

#include <cstdlib>

int vga_present;
int ega_present;
uint8_t screen_rows = SCREEN_ROWS;
int desqview_present;
int windows_present;
void (*idle_hook)();
int64_t (*idle_hook_due)();
int idle_hook_enabled = 1;

namespace {

constexpr int MODE_COLOR = 3;
constexpr int MODE_MONO = 7;

// The earliest of two due times, where -1 means none.
int64_t earliest(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

} // namespace

void init_display() {
    if (!terminal) {
        terminal = open_ncurses_terminal();
        if (!terminal) std::exit(1);
    }
    detect_adapter();
    desqview_present = 0;
    windows_present = 0;
}

int detect_adapter() {
    // A terminal with colors is a VGA in color text mode with blinking switched off, so
    // attribute bit 7 gives the bright backgrounds; one without is the monochrome screen.
    const bool color = terminal->color_count() > 0;
    vga_present = color ? 1 : 0;
    ega_present = 0;
    const int rows = terminal->row_count();
    screen_rows = uint8_t(rows > 255 ? 255 : rows < 1 ? SCREEN_ROWS : rows);
    const int mode = color ? MODE_COLOR : MODE_MONO;
    set_default_colors(mode);
    return mode;
}

void set_default_colors(int mode) {
    if (mode == MODE_MONO) {
        bar_on_color = 0x70;
        bar_off_color = 0x70;
        highlight_color = 0x0F;
        normal_color = 0x07;
        reserved_color_a = 0x00;
        border_color = 0x07;
        reserved_color_b = 0x07;
        label_color = 0x70;
        info_color = 0x70;
        mtasker_color = 0x70;
        default_sysop_text_color = 0x0F;
        default_caller_text_color = 0x0F;
    } else {
        bar_on_color = 0x0F;
        bar_off_color = 0x07;
        highlight_color = 0x3F;
        normal_color = 0x30;
        reserved_color_a = 0x03;
        border_color = 0x30;
        reserved_color_b = 0x30;
        label_color = 0x6E;
        info_color = 0x6F;
        mtasker_color = 0x6A;
        default_sysop_text_color = 0x1F;
        default_caller_text_color = 0x1B;
    }
}

void release_time() {
    terminal->set_mouse_reporting(mouse_reporting_wanted());
    terminal->present(screen_buffer, cursor_col, cursor_row, cursor_shape);

    const bool hook_runs = idle_hook && idle_hook_enabled;
    int64_t due = blanker_due();
    if (hook_runs && idle_hook_due) due = earliest(due, idle_hook_due());
    terminal->wait_input(due < 0 ? -1 : due * 1000);

    if (idle_hook && idle_hook_enabled) idle_hook();
}
