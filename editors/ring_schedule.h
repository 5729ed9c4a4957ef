// The weekly ring schedule editor.
#pragma once
#include <cstdint>

struct Window;

int16_t edit_ring_schedule(Window* w);
