// Loading and saving TAMRK.INF.
#pragma once
#include "safekeeping/settings_location.h"
#include "settings/file_status.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The most of a file that load keeps byte for byte; a longer one is too long anyway.
constexpr size_t LOADED_BYTES_LIMIT = 64 * 1024;

// What load found, kept for the save: where the file is, and exactly what was read there.
struct LoadedSettings {
    SettingsLocation location;
    bool resolved = false;      // load_settings ran (the location may still be unusable)
    bool file_found = false;    // false: "no file" (or nothing that could be read)
    std::vector<uint8_t> bytes; // the file's bytes as read, up to LOADED_BYTES_LIMIT
    bool bytes_complete = true; // false when the file went on past LOADED_BYTES_LIMIT
    // The identity of the file found at the name (read or not), when one was found.
    bool identity_known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
extern LoadedSettings loaded_settings;
// Closes the directory kept open and forgets what was loaded.
void reset_settings_file_state();

// Reads settings_name (or "tamrk.inf") into the record and the working variables, and
// fixes where a save will write. Never fails visibly: load_outcome and load_error say
// what was found, and a file that could not be used leaves the defaults.
void load_settings();

// Takes the bytes of a settings file (nullptr: no file) into the record and the working
// variables exactly as load_settings does, setting version_warning; nothing is read or
// resolved. What the working variables held before stays where the bytes don't say.
void take_settings_bytes(const std::vector<uint8_t>* bytes);

// Writes the record, with the working variables packed into it, to the file fixed at
// load. Returns 0 when the bytes are in place (save_failure is none, or not_durable when
// the directory could not be flushed); -1 when the file could not be written, with errno
// and save_failure holding the reason: the old file left exactly as it was, except with
// partly_written, where a write in place failed part way.
int save_settings();

// The bytes save_settings would write now, without writing them.
std::vector<uint8_t> settings_save_image();
