// Start-up's look at the terminal: the real one opened unless a test brought its own, and
// the adapter it stands for. The colors themselves live with the working variables.
#include "shell/display.h"

#include "screen/screen.h"
#include "settings/working_vars.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/terminal.h"

#include <cstdlib>

int vga_present;
int ega_present;
uint8_t screen_rows = SCREEN_ROWS;
int desqview_present;
int windows_present;

void reset_display_state() {
    vga_present = ega_present = 0;
    screen_rows = SCREEN_ROWS;
    desqview_present = windows_present = 0;
}

namespace {

constexpr int MODE_COLOR = 3;
constexpr int MODE_MONO = TEXT_MODE_MONO;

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
