// The one decision, for every command that takes either, of whether bytes hold a text
// form or a settings file.
#pragma once
#include <string_view>

// True when content is to be read as a text form, false when as a settings file.
//
// A text is what begins with a byte order mark or the header line, and a settings file
// what begins with a version word from 2600 to 3071 (high byte 0x0A or 0x0B: every
// version the editor takes settings from, old generation or current, and the later
// versions that share the high byte). No text begins so: its second byte would be a
// vertical tab, or a line feed ending a first line of one character that is neither
// blank nor a comment. Anything else is a text when its first line is blank, a comment or
// begins with a key and "=", as a text whose header was deleted does; and otherwise a
// settings file, of a version the editor warns about, or no settings file at all, for
// the loader to read as the editor would.
bool is_text_form(std::string_view content);
