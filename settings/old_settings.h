// Conversion of the older 745-byte layout (versions 2600 to 3020).
#pragma once
#include "settings/config_record.h"
#include <cstdint>

constexpr int OLD_CONFIG_RECORD_SIZE = 745;

// Where the older layout keeps what moved: the three numbers, and the eight offset words
// and the string area, which lie 98 bytes before their place in the current layout.
constexpr int OLD_OFF_POLL_PERIOD = 196;
constexpr int OLD_OFF_BLANK_MINUTES = 198;
constexpr int OLD_OFF_TASK_NUMBER = 200;
constexpr int OLD_OFF_STRINGS = 232;
constexpr int OLD_LAYOUT_SHIFT = OFF_STRINGS - OLD_OFF_STRINGS;

// The older layout is a plain byte image; the conversion reads it by offset.
struct OldConfigRecord {
    uint8_t bytes[OLD_CONFIG_RECORD_SIZE];
};

// Rebuilds the whole record from the older one: colors, switches, numbers and paths
// carried over, the ring schedule reset.
void convert_old_settings(ConfigRecord* record, const OldConfigRecord* old);
