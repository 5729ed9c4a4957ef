#include "editors/ring_schedule.h"

#include "ui/window.h"

int16_t edit_ring_schedule(Window* w) { return w->current; }
