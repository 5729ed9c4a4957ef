// The one idle wait of the program.
#pragma once
#include <cstdint>

// 0 for a waiting key (not removed), 1 for a left press, 2 for a right press.
int16_t wait_for_input();
