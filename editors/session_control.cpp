// The session menu's switches, row actions that flip their bit of session_flags (the mouse's
// also resets the driver), and the draw hook that writes their values. The menu's record
// is in the menu tree.
#include "editors/session_control.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "settings/working_vars.h"
#include "ui/window.h"

// Each switch flips only its own bit of session_flags, so the bits that no item edits
// (0x08 and 0x80 upwards) go back to the settings file as they were loaded.

int16_t toggle_time_adjust(Window* w) {
    session_flags ^= SF_TIME_ADJUST;
    // Giving the chat time back needs the LASTUSER file written; switching the time
    // adjust off leaves Update user as it is.
    if (session_flags & SF_TIME_ADJUST) session_flags |= SF_UPDATE_USER;
    return w->current;
}

int16_t toggle_update_user(Window* w) {
    session_flags ^= SF_UPDATE_USER;
    return w->current;
}

int16_t toggle_caller_ring(Window* w) {
    session_flags ^= SF_CALLER_BLOCK;
    return w->current;
}

int16_t toggle_verify_quit(Window* w) {
    session_flags ^= SF_NO_VERIFY_QUIT;
    return w->current;
}

int16_t toggle_shell_swap(Window* w) {
    session_flags ^= SF_SHELL_SWAP;
    return w->current;
}

int16_t toggle_mouse(Window* w) {
    session_flags ^= SF_MOUSE;
    // Reach the driver whatever the flag held, and keep its answer: -1 with a driver, 0
    // without. The reset leaves the pointer hidden.
    mouse_active = -1;
    mouse_active = int16_t(mouse_call(0));
    if (session_flags & SF_MOUSE) {
        int16_t bx = 0, cx = 0, dx = 0;
        mouse_show();
        mouse_call(4, &bx, &cx, &dx); // pointer to the top-left corner
    }
    // Keys typed while the driver was reset reach nobody.
    flush_keys();
    return w->current;
}

namespace {

struct SwitchText {
    uint16_t bit;
    const char* when_set;
    const char* when_clear;
};

// In the order of the menu's rows. Verify quit shows "yes" while its bit is clear.
constexpr SwitchText switch_texts[] = {
    {SF_TIME_ADJUST, "auto  ", "manual"},
    {SF_UPDATE_USER, "auto  ", "manual"},
    {SF_CALLER_BLOCK, "blocked", "open   "},
    {SF_NO_VERIFY_QUIT, "no ", "yes"},
    {SF_MOUSE, "yes", "no "},
    {SF_SHELL_SWAP, "yes", "no "},
};

// The labels " &Time adjust : " and the like take 15 cells; the value follows them.
constexpr int VALUE_COLUMN = 15;

} // namespace

int16_t show_session_values(Window* w) {
    int16_t row = w->top;
    for (const SwitchText& s : switch_texts) {
        put_string(int16_t(w->left + VALUE_COLUMN), row++, int16_t(normal_color),
                   (session_flags & s.bit) ? s.when_set : s.when_clear);
    }
    return w->current;
}
