// Conversion of the older 745-byte layout (versions 2600 to 3020).
#pragma once
#include "settings/config_record.h"
#include <cstdint>

constexpr int OLD_CONFIG_RECORD_SIZE = 745;

// The older layout is a plain byte image; the conversion reads it by offset.
struct OldConfigRecord {
    uint8_t bytes[OLD_CONFIG_RECORD_SIZE];
};

// Rebuilds the whole record from the older one: colors, switches, numbers and paths
// carried over, the ring schedule reset.
void convert_old_settings(ConfigRecord* record, const OldConfigRecord* old);
