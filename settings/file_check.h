// What `check` finds in a settings file: a look at the bytes load_settings read, for what
// the loader had to convert, mend or leave out. The bytes come from the loader itself
// (loaded_settings), so nothing here reads a file.
#pragma once
#include "settings/field_table.h"

#include <cstdint>
#include <string>
#include <vector>

enum Generation : uint8_t {
    GENERATION_TOO_OLD, // below 2600 (or shorter than a version word): abandoned on load
    GENERATION_OLD,     // 2600 to 3020: converted on load, ring schedule reset
    GENERATION_CURRENT, // 3021 to this program's version
    GENERATION_NEWER,   // above this program's version
};

// The generation of a file by its version word.
Generation file_generation(const std::vector<uint8_t>& bytes);

struct Finding {
    std::string key; // a field key, or "file" and "version" for the file as a whole
    std::string message;
};

// The findings for a file's bytes as read; complete is false when the file went on past
// what was read (it is longer than a settings file in any case).
std::vector<Finding> file_findings(const std::vector<uint8_t>& bytes, bool complete);

// The findings for settings as loaded: numbers wider than the editor's fields, which it
// would show cut.
std::vector<Finding> value_findings(const FieldValues& values);
