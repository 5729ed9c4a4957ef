// The settings of a new file, and the bytes a save would write, for programs that handle
// settings files without a screen: one file at a time, through the editor's own loader.
#pragma once
#include <cstdint>
#include <vector>

// Puts the working variables and the record into the state of a new settings file on a
// color display: the color defaults the editor chooses for a color screen, the chat text
// defaults copied in, the other defaults of a new record, and a new record.
void start_new_settings();

// start_new_settings, then load_settings on path (at most 63 characters). Returns false,
// with nothing loaded, when the name is too long for the editor to hold.
bool load_settings_from(const char* path);

// The bytes save_settings would write now, without writing them: the record with the
// working variables and the packed paths, up to and with the byte after the paths.
std::vector<uint8_t> settings_image();
