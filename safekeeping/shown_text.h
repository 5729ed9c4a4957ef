// A name or a text from outside the program (a file name, a link's name, a key or a value
// from a text) as a message shows it on standard error or a terminal: nothing in it can be
// taken by the terminal as a control, whatever the file or the text holds.
#pragma once
#include <string>
#include <string_view>

// The text with every C0 control (0x00 to 0x1F), DEL (0x7F), C1 code point (U+0080 to
// U+009F, both of its bytes), byte that is no part of well-formed UTF-8, and % itself
// written as %XX (two upper-case hex digits a byte); everything else as it is. The same
// always, on a terminal or not, so that a message in a log reads as it did on screen.
std::string shown_text(std::string_view text);
