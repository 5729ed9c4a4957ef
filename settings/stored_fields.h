// What a settings file's bytes store for each key, as bytes, before the loader reads them
// into settings: what tells a write that changes a key's bytes from one that leaves them,
// whatever the value reads as (a path stored empty reads as its default).
#pragma once
#include "settings/field_table.h"

#include <cstdint>
#include <string>
#include <vector>

struct StoredField {
    bool whole = false; // false: the file ends before the field (or a path's terminator)
    std::string bytes;  // the stored bytes, as far as the file holds them
    bool operator==(const StoredField&) const = default;
};

// Whether bytes are in the layout this program writes (versions 3021 to this one), so that
// their fields can be told apart by offset.
bool in_current_layout(const std::vector<uint8_t>& bytes);

// Per entry of FIELDS, what bytes in the current layout store for it: a word or run of
// bytes at its offset, a switch its bit, a path the string its offset word leads to (an
// offset outside the string area stores no string), the byte after the paths the byte
// after the path string that ends last.
std::vector<StoredField> stored_fields(const std::vector<uint8_t>& bytes);
