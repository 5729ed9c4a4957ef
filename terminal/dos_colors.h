// Text attributes of the PC screen as terminal colors. An attribute byte holds the
// foreground color in bits 0-3 and the background in bits 4-7 (bright backgrounds, no
// blinking). DOS numbers its colors with blue in bit 0 and red in bit 2, ANSI the other
// way round, so DOS 1 blue is ANSI 4 and DOS 4 red is ANSI 1; 8-15 are the bright half.
#pragma once
#include <cstdint>

enum class ColorMode : uint8_t {
    mono,   // no colors: the monochrome screen's normal, bright, reverse and invisible
    ansi8,  // 8 colors: bright foregrounds as bold, bright backgrounds as their dark color
    ansi16, // all 16 x 16 combinations, one color pair each
    // A description of 8 colors on a terminal known to have 16: the 8-color pairs for
    // ncurses, and the bright colors sent as the 16-color SGR codes 90-97 and 100-107.
    bright_sgr,
};

// What a terminal with that many colors and color pairs can show.
ColorMode choose_color_mode(int colors, int pairs);
// The same, with the environment's word on it (get is getenv, or a test's stand-in):
// TAMSETUP_COLORS=16, 8 or mono forces that many where the description has colors at
// all; else an 8-color description counts as 16 colors when COLORTERM, VTE_VERSION,
// KONSOLE_VERSION, WT_SESSION, TERM_PROGRAM, XTERM_VERSION or MLTERM is set, as the
// common emulators set them.
ColorMode choose_color_mode(int colors, int pairs, const char* (*get)(const char*));

// The ANSI number of a DOS color 0-15.
constexpr int dos_to_ansi(int dos) {
    return (dos & 0x0A) | (dos & 1) << 2 | (dos & 4) >> 2;
}

// How one attribute looks in a mode: the color pair and its colors (pair 0 is light grey
// on black), and the video attributes.
struct DosLook {
    int pair = 0;
    int fg = 7, bg = 0; // ANSI colors of the pair
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool blank = false; // nothing of the character shows: draw a space
};
DosLook dos_look(ColorMode mode, uint8_t attr);
