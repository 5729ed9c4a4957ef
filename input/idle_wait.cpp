// The idle pump and the wait built on it. The terminal sleeps and decodes; the keyboard
// buffer, the mouse driver and the blanker keep their own state.
#include "input/idle_wait.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/screen_blanker.h"
#include "screen/screen.h"
#include "terminal/terminal.h"

void (*idle_hook)();
int64_t (*idle_hook_due)();
int idle_hook_enabled = 1;
void (*descriptor_ready_hook)();
void (*first_shown_hook)();

void reset_idle_wait_state() {
    idle_hook = nullptr;
    idle_hook_due = nullptr;
    idle_hook_enabled = 1;
    descriptor_ready_hook = nullptr;
    first_shown_hook = nullptr;
}

namespace {

// The earliest of two due times, where -1 means none.
int64_t earliest(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

void hand_on(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::key:
        push_key(e.code);
        break;
    case InputEvent::position:
        mouse_report_position(e.col, e.row);
        break;
    case InputEvent::press:
        // The position goes first because mouse_report_press records the pointer's current place
        // as the place of the press.
        mouse_report_position(e.col, e.row);
        mouse_report_press(e.button);
        break;
    }
}

} // namespace

void release_time() {
    terminal->set_mouse_reporting(mouse_reporting_wanted());
    terminal->present(screen_buffer, cursor_col, cursor_row, cursor_shape);
    if (void (*shown)() = first_shown_hook) {
        // Cleared before the call, so that a hook which itself reaches release_time is not run a
        // second time.
        first_shown_hook = nullptr;
        shown();
    }

    const bool hook_runs = idle_hook && idle_hook_enabled;
    int64_t due = blanker_due();
    // With the blanker due at second 1000 and the hook at 970, due is 970 and the wait gets
    // 970000. On a blanked screen blanker_due gives -1 and the idle hook is disabled, so due stays
    // -1.
    if (hook_runs && idle_hook_due) due = earliest(due, idle_hook_due());
    for (const InputEvent& e : terminal->wait_input(due < 0 ? -1 : due * 1000)) hand_on(e);
    if (!terminal->ready_descriptors.empty() && descriptor_ready_hook) descriptor_ready_hook();

    // Tested afresh, since a hook called after hook_runs was set can have changed either variable.
    if (idle_hook && idle_hook_enabled) idle_hook();
}

InputWake wait_for_input() {
    for (;;) {
        // This peek also runs blanker_check, which can blank the screen and return only after a
        // key; that key is flushed and wakes nobody here.
        if (read_key(1) != 0) return WAKE_KEY;
        // Asking clears the button's count, so several presses between two looks give one wake.
        if (mouse_pressed(1) != 0) return WAKE_LEFT;
        if (mouse_pressed(2) != 0) return WAKE_RIGHT;
        release_time();
    }
}
