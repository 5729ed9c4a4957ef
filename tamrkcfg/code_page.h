// Paths as a person types them, in UTF-8 (the usual locale), into the code page 437 bytes
// that the add-on reads: é is stored as 82h. A character code page 437 lacks is refused.
#pragma once
#include "settings/settings_text.h"

#include <string>
#include <string_view>
#include <vector>

// A bare path: each UTF-8 character above 126 becomes its code page 437 byte. Returns ""
// or what is wrong (the character named).
std::string path_to_code_page(std::string_view typed, std::string& path);

// A text form: within each line's quoted value, each UTF-8 character above 126 becomes
// the %XX of its code page 437 byte, as dump would write it; a character the code page
// lacks is an error of that line.
std::string text_to_code_page(std::string_view text, std::vector<TextError>& errors);

// read_text over a text whose paths may be UTF-8: the conversion's errors and the
// reader's, in line order.
std::vector<TextError> read_text_in_code_page(std::string_view text, FieldValues& values,
                                              std::vector<bool>& given);
