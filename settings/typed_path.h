// What a typed path becomes before it is stored: the line editor's path fields and the
// companion's `set` both tidy a path through here, so both ways store the same bytes.
#pragma once
#include <string>
#include <string_view>

// Strips blanks and capitalises each word in place; returns the first non-blank character.
// A letter is made capital at the start and after anything but a letter or a digit, and
// small after a letter or a digit.
char* normalize_name(char* text);

// The same tidying of a text, returned as a new string.
std::string tidy_typed_path(std::string_view text);
