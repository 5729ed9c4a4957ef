// The mouse driver's model: pointer position, show count and press counts, kept from the
// reports the idle pump hands on. The terminal decides whether it reports the mouse at all.
#include "input/mouse.h"

#include "screen/screen.h"
#include "terminal/terminal.h"

int16_t mouse_active = -1;
int16_t mouse_pointer_level = -1;

namespace {

// The driver's own state. Positions are in driver units on a virtual 640 x 200 screen.
constexpr int MAX_X = SCREEN_COLS * UNITS_PER_CELL - 1;
constexpr int MAX_Y = SCREEN_ROWS * UNITS_PER_CELL - 1;

int16_t pointer_x;
int16_t pointer_y;
int16_t press_count[2];
int16_t press_x[2];
int16_t press_y[2];
bool driver_reset; // a reset has found the driver since mouse_active was last set

int16_t clamp(int value, int low, int high) {
    return int16_t(value < low ? low : value > high ? high : value);
}

} // namespace

uint16_t mouse_call(int16_t function, int16_t* bx, int16_t* cx, int16_t* dx) {
    if (mouse_active == 0) return 0;
    switch (function) {
    case 0: { // reset: pointer hidden and centred, counts cleared
        mouse_pointer_level = -1;
        pointer_x = int16_t(MAX_X / 2 + 1);
        pointer_y = int16_t(MAX_Y / 2 + 1);
        press_count[0] = press_count[1] = 0;
        bool present = terminal && terminal->can_report_mouse();
        driver_reset = present;
        if (bx) *bx = present ? 2 : 0;
        return present ? 0xFFFF : 0;
    }
    case 1:
        if (mouse_pointer_level < 0) ++mouse_pointer_level;
        return 0;
    case 2:
        --mouse_pointer_level;
        return 0;
    case 3:
        if (bx) *bx = 0;
        if (cx) *cx = pointer_x;
        if (dx) *dx = pointer_y;
        return 0;
    case 4:
        if (cx) pointer_x = clamp(*cx, 0, MAX_X);
        if (dx) pointer_y = clamp(*dx, 0, MAX_Y);
        return 0;
    case 5: {
        int button = bx ? *bx : 0;
        if (button < 0 || button > 1) return 0;
        if (bx) *bx = press_count[button];
        if (cx) *cx = press_x[button];
        if (dx) *dx = press_y[button];
        press_count[button] = 0;
        return 0;
    }
    default:
        return 0;
    }
}

uint16_t mouse_call(int16_t function) {
    int16_t bx = 0, cx = 0, dx = 0;
    return mouse_call(function, &bx, &cx, &dx);
}

int16_t mouse_pressed(int16_t button) {
    int16_t bx = int16_t(button - 1), cx = 0, dx = 0;
    if (button != 1 && button != 2) return 0;
    if (mouse_active == 0) return 0;
    mouse_call(5, &bx, &cx, &dx);
    return bx != 0 ? button : 0;
}

void reset_mouse_state() {
    mouse_active = -1;
    mouse_pointer_level = -1;
    pointer_x = pointer_y = 0;
    for (int button = 0; button < 2; ++button)
        press_count[button] = press_x[button] = press_y[button] = 0;
    driver_reset = false;
}

bool mouse_reporting_wanted() {
    return mouse_active != 0 && driver_reset;
}

void mouse_report_position(int col, int row) {
    pointer_x = clamp(col * UNITS_PER_CELL, 0, MAX_X);
    pointer_y = clamp(row * UNITS_PER_CELL, 0, MAX_Y);
}

void mouse_report_press(int button) {
    if (button < 0 || button > 1) return;
    if (press_count[button] < INT16_MAX) ++press_count[button];
    press_x[button] = pointer_x;
    press_y[button] = pointer_y;
}
