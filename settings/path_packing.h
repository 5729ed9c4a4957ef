// The eight path settings and the record's string area: restoring them on load and
// packing them on save.
#pragma once
#include "settings/config_record.h"

constexpr int PATH_COUNT = 8;
constexpr int MAX_PATH_CHARS = 63;

// A path setting and the record word that holds its offset into the string area.
struct PathSetting {
    char* value;
    int offset_field;
};

// In the order the strings are packed: capture, abort, prm, lastus, status, opus, block,
// help.
extern const PathSetting PATH_SETTINGS[PATH_COUNT];

// Takes each path whose stored string passes the tests into its setting; the others keep
// what they hold. A stored string is cut to 63 characters and, when it has no terminator,
// ends at the record's end; an offset beyond the string area is not followed.
void restore_paths(const ConfigRecord& record);

// Packs the eight settings one after another into the string area, storing each offset.
// Returns n, the bytes used with their terminators (at most 512).
int pack_paths(ConfigRecord& record);
