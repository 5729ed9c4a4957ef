// The settings of a new file, for programs that handle settings files without a screen:
// one file at a time, through the editor's own loader.
#pragma once

// Puts the working variables and the record into the state of a new settings file on a
// color display: the color defaults the editor chooses for a color screen, the chat text
// defaults copied in, the other defaults of a new record, and a new record.
void start_new_settings();

// start_new_settings, then load_settings on path. Returns false, with nothing loaded,
// when the name is longer than the system allows a path to be.
bool load_settings_from(const char* path);
