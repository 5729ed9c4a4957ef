// The mouse driver: the functions 0 to 5 of the standard driver interface, emulated over
// the terminal's mouse reports.
#pragma once
#include <cstdint>

// The driver's positions are in units, 8 per text cell.
constexpr int UNITS_PER_CELL = 8;

// Nonzero while mouse input is used; all bits set at start so that the first reset
// reaches the driver.
extern int16_t mouse_active;
// The driver as at start-up: mouse input wanted, never reset, no presses counted.
void reset_mouse_state();

// function 0 reset, 1 show pointer, 2 hide pointer, 3 position (cx column, dx row in
// units of 8 per cell), 4 set position, 5 press count of button *bx (0 left, 1 right).
// bx, cx and dx are the caller's registers, read and written like the driver's.
// With mouse_active 0 nothing is touched and 0 is answered.
uint16_t mouse_call(int16_t function, int16_t* bx, int16_t* cx, int16_t* dx);
// Convenience for the calls whose registers nobody reads (show, hide, reset).
uint16_t mouse_call(int16_t function);
// Functions 1 and 2: the pointer is shown once as many shows as hides have been asked for.
inline void mouse_show() {
    mouse_call(1);
}
inline void mouse_hide() {
    mouse_call(2);
}

// 1 for the left button, 2 for the right: the button number when it was pressed since the
// last query, else 0. Each query clears that button's count.
int16_t mouse_pressed(int16_t button);

// Driver state, read by the terminal layer and tests.
extern int16_t mouse_pointer_level; // 0 shown, below 0 hidden (the driver's counter)

// Whether the terminal should report the mouse now: only while mouse input is used and
// the driver has been reset, so that otherwise the terminal's own text selection works.
bool mouse_reporting_wanted();

// Filled by the terminal layer from its mouse reports (cells, 0-based).
void mouse_report_position(int col, int row);
void mouse_report_press(int button); // 0 left, 1 right
