// The screen blanker's countdown, the blanking and the key that ends it. The idle wait asks
// blanker_due when to wake for it; read_key runs blanker_check.
#include "input/screen_blanker.h"

#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "terminal/terminal.h"

#include <memory>
#include <new>

int64_t last_blank_check;

namespace {

// The blank cells: light grey on black, the plain text attribute.
constexpr uint8_t BLANK_ATTR = 0x07;

// The blank_minutes value from which the countdown was last started. When the sysop
// changes the setting, the countdown starts again from the new value rather than
// counting down from what the old value left.
int16_t countdown_minutes;
bool screen_blanked;

} // namespace

void reset_screen_blanker_state() {
    last_blank_check = 0;
    countdown_minutes = 0;
    screen_blanked = false;
}

namespace {

bool blanker_on() {
    return blank_minutes > 0;
}

void restart_countdown() {
    // 32-bit product: a large setting means a long wait, never a wrapped, early one.
    blank_countdown = int32_t(blank_minutes) * 60;
    countdown_minutes = blank_minutes;
}

// Takes the seconds gone since the last look off the countdown.
void account_time() {
    const int64_t now = wall_seconds();
    if (blank_minutes != countdown_minutes) {
        restart_countdown();
        last_blank_check = now;
        return;
    }
    if (last_blank_check == 0) {
        last_blank_check = now;
        return;
    }
    int64_t elapsed = now - last_blank_check;
    last_blank_check = now;
    if (elapsed <= 0) return; // the clock stood still or was set back
    int64_t left = int64_t(blank_countdown) - elapsed;
    blank_countdown = left < 0 ? 0 : int32_t(left);
}

} // namespace

void blanker_check() {
    account_time();
    if (blank_countdown == 0 && blanker_on()) {
        blank_screen();
        restart_countdown();
    }
    if (key_waiting()) restart_countdown();
}

void blank_screen() {
    const int16_t saved_col = int16_t(get_cursor_col());
    const int16_t saved_row = int16_t(get_cursor_row());
    std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[SCREEN_BYTES]);
    if (!saved) return;

    idle_hook_enabled = 0;
    screen_blanked = true;
    mouse_hide();
    save_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, saved.get());
    fill_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, BLANK_ATTR, ' ');
    set_cursor_pos(0, 0);

    while (!key_waiting()) release_time();
    flush_keys(); // the key that ends the blank, and any behind it, reach nobody
    // So do clicks made on the blank screen: they would hit what was hidden under it.
    mouse_pressed(1);
    mouse_pressed(2);

    restore_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, saved.get());
    mouse_show();
    last_blank_check = wall_seconds();
    screen_blanked = false;
    idle_hook_enabled = 1;
    set_cursor_pos(saved_col, saved_row);
}

int64_t blanker_due() {
    if (!blanker_on() || screen_blanked) return -1;
    if (blank_minutes != countdown_minutes) return wall_seconds(); // restart at once
    const int64_t base = last_blank_check != 0 ? last_blank_check : wall_seconds();
    return base + blank_countdown;
}
