// What the code page 437 characters become on a terminal that takes no UTF-8: lines and
// blocks through the terminal's alternate character set (the VT100 line-drawing set),
// other characters in the locale's own character set where it has them, and a readable
// ASCII stand-in for the rest, never a question mark.
#pragma once
#include <cstdint>
#include <string>

// How the cells' characters are sent.
enum class Charset : uint8_t {
    utf8,   // as UTF-8
    locale, // lines by the alternate set, the rest in the locale's character set or ASCII
    ascii,  // lines by the alternate set, the rest in ASCII
};

// By TAMSETUP_CHARSET (utf-8, locale or ascii; nullptr or anything else: not forced),
// else by the locale's codeset: UTF-8 as UTF-8, any other as locale.
Charset choose_charset(const char* forced, const char* codeset);

// The letter of the VT100 alternate character set that draws the character ('q' for a
// horizontal line, 'a' for the shade), or 0 where the set has none.
char cp437_acs_letter(uint8_t ch);
// Whether the character is part of a line or a block, which the alternate set draws in
// preference to any character of the locale.
bool cp437_is_line(uint8_t ch);
// The ASCII character that stands in for the character: itself for 32 to 126.
char cp437_ascii(uint8_t ch);

// How one character is sent: through the alternate set (acs: the terminal's byte for
// the letter), or as bytes of the locale's character set or ASCII.
struct NarrowGlyph {
    bool alternate = false;
    std::string bytes;
};
// acs_map gives the terminal's byte for each letter of the alternate set (from its acsc;
// 0 where it has none; nullptr for a terminal without the set). locale_bytes turns a
// character into the locale's bytes (empty where it has none); nullptr for ASCII only.
NarrowGlyph narrow_glyph(uint8_t ch, const char* acs_map, std::string (*locale_bytes)(char32_t));
