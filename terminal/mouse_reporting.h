// The terminal's mouse reports, switched on only while the program uses the mouse so
// that otherwise the terminal's own text selection works.
#pragma once

// Whether the terminal describes mouse reports (terminfo kmous): SGR 1006 reports where
// kmous says so, X10 reports elsewhere; the key decoder reads either.
bool terminal_reports_mouse();
// Switches press and release reporting on or off; only a change reaches the terminal.
void switch_mouse_reporting(bool on);
// Whether reporting is switched on.
bool mouse_reporting_on();
