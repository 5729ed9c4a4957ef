/*
 * Defines top_window, null until assigned, and a run_window that returns without touching its
 * argument.
 */
#include "ui/run_window.h"

Window* top_window;
Window not_implemented_box;

void run_window(Window*) {}
void discard_presses() {}
