// A look at a settings file's raw bytes before it is loaded: what kind of file it is, which
// generation, and what in it the loader would have to mend or leave out. The writing
// commands of tamrkcfg refuse what the editor would warn about, and `check` lists the
// rest; both take it from here.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

enum FileState : uint8_t {
    FILE_MISSING,     // no file of that name
    FILE_UNREADABLE,  // there, but it can't be opened for reading (error holds why)
    FILE_NOT_REGULAR, // a directory, a device or a pipe
    FILE_READ,
};

enum Generation : uint8_t {
    GENERATION_TOO_OLD, // below 2600 (or shorter than a version word): abandoned on load
    GENERATION_OLD,     // 2600 to 3020: converted on load, ring schedule reset
    GENERATION_CURRENT, // 3021 to this program's version
    GENERATION_NEWER,   // above this program's version
};

struct FileCheck {
    FileState state = FILE_MISSING;
    int error = 0;
    off_t size = 0;
    // The file's bytes, at most one more than a record, so that a longer file shows.
    std::vector<uint8_t> bytes;
    uint16_t version = 0;
    Generation generation = GENERATION_TOO_OLD;
};

FileCheck inspect_settings_file(const char* path);
// The same look at bytes already read (the whole file, or at least 844 of its bytes).
FileCheck inspect_settings_bytes(const std::vector<uint8_t>& bytes);

// Why a writing command must leave this file alone unless forced, or "" when it may
// write it. A missing file is not refused here.
std::string refusal_reason(const FileCheck& check);

struct Finding {
    std::string key; // a field key, or "file" and "version" for the file as a whole
    std::string message;
};

// What `check` reports of a file that could be read.
std::vector<Finding> file_findings(const FileCheck& check);
