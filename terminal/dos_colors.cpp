// The PC's attribute bytes as curses colors and pairs, for a 16-color, 8-color or
// monochrome terminal.
// Sending them is the output writer's.
#include "terminal/dos_colors.h"

#include <curses.h>
#include <string>

ColorMode choose_color_mode(int colors, int pairs) {
    // Pair 0 serves light grey on black, so 256 pairs hold all 256 attributes.
    if (colors >= 16 && pairs >= 256) return ColorMode::ansi16;
    if (colors >= 8 && pairs >= 64) return ColorMode::ansi8;
    return ColorMode::mono;
}

ColorMode choose_color_mode(int colors, int pairs, const char* (*get)(const char*)) {
    const ColorMode described = choose_color_mode(colors, pairs);
    if (described == ColorMode::mono) return described;
    auto set = [get](const char* name) {
        const char* value = get(name);
        return value && *value;
    };
    const char* forced = get("TAMSETUP_COLORS");
    const std::string force = forced ? forced : "";
    if (force == "mono") return ColorMode::mono;
    if (force == "8") return ColorMode::ansi8;
    const bool sixteen =
        force == "16" ||
        (force.empty() &&
         (set("COLORTERM") || set("VTE_VERSION") || set("KONSOLE_VERSION") || set("WT_SESSION") ||
          set("TERM_PROGRAM") || set("XTERM_VERSION") || set("MLTERM")));
    if (described == ColorMode::ansi8 && sixteen) return ColorMode::bright_sgr;
    return described;
}

namespace {

// Pair numbers: the attribute itself (16 colors) or background * 8 + foreground
// (8 colors), with the numbers of light grey on black and of black on black swapped, so
// that the most common attribute uses pair 0 and every combination has a pair.
int pair_number(int fg, int bg, int colors) {
    int n = bg * colors + fg;
    if (n == 7) return 0;
    if (n == 0) return 7;
    return n;
}

} // namespace

DosLook dos_look(ColorMode mode, uint8_t attr) {
    DosLook look;
    const int fg = attr & 0x0F, bg = attr >> 4;
    switch (mode) {
    case ColorMode::ansi16:
        look.fg = dos_to_ansi(fg);
        look.bg = dos_to_ansi(bg);
        look.pair = pair_number(fg, bg, 16);
        break;
    case ColorMode::bright_sgr:
        look.fg = dos_to_ansi(fg);
        look.bg = dos_to_ansi(bg);
        look.pair = pair_number(fg & 7, bg & 7, 8);
        break;
    case ColorMode::ansi8:
        look.fg = dos_to_ansi(fg & 7);
        look.bg = dos_to_ansi(bg & 7);
        look.bold = fg & 8;
        look.pair = pair_number(fg & 7, bg & 7, 8);
        break;
    case ColorMode::mono:
        // The monochrome adapter's rules: black on black shows nothing, black on light
        // grey is reverse video, blue foreground is underlined, bit 3 is bright.
        look.pair = 0;
        look.bold = fg & 8;
        if ((attr & 0x77) == 0) {
            look.blank = true;
            look.bold = false;
        } else if ((attr & 0x77) == 0x70) {
            look.reverse = true;
        } else if ((attr & 0x07) == 1) {
            look.underline = true;
        }
        break;
    }
    return look;
}
