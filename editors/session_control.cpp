#include "editors/session_control.h"

#include "ui/window.h"

int16_t toggle_time_adjust(Window* w) { return w->current; }
int16_t toggle_update_user(Window* w) { return w->current; }
int16_t toggle_caller_ring(Window* w) { return w->current; }
int16_t toggle_verify_quit(Window* w) { return w->current; }
int16_t toggle_mouse(Window* w) { return w->current; }
int16_t toggle_shell_swap(Window* w) { return w->current; }
int16_t show_session_values(Window* w) { return w->current; }
