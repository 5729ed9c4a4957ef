// The rows of message windows whose texts are made when they are shown: padded to the
// window's width, free of markup the text did not mean, and cut to fit.
#pragma once
#include <string>

// text padded with blanks to cells visible cells (its markup not counted).
std::string padded_row(const std::string& text, int cells);
// text as a row shows it: characters that are markup, control characters and bytes that
// are not plain ASCII become '?'; cut to cells characters.
std::string plain_text(const std::string& text, int cells);
// A file name cut to cells characters from its end, which tells most about it, behind
// "..." when cut; its bytes as they are.
std::string name_tail(const std::string& name, int cells);
// The same, made plain as above.
std::string name_in_cells(const std::string& name, int cells);
// The system's reason for the error number in plain ASCII: the C locale's wording, since
// the screen shows code page 437, not the user's locale.
std::string reason_text(int error);
