// Shared set-up for the window toolkit's tests: distinct colors, so that every attribute
// tells which rule drew it, and helpers to read rows of cells.
#pragma once
#include "input/mouse.h"
#include "settings/working_vars.h"
#include "test_support.h"
#include "ui/window.h"

#include <cstring>
#include <string>
#include <vector>

constexpr uint8_t BORDER = 0x1B;
constexpr uint8_t NORMAL = 0x17;
constexpr uint8_t HIGHLIGHT = 0x1E;
constexpr uint8_t BAR_ON = 0x70;
constexpr uint8_t BAR_OFF = 0x4F;

class ToolkitTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        border_color = BORDER;
        normal_color = NORMAL;
        highlight_color = HIGHLIGHT;
        bar_on_color = BAR_ON;
        bar_off_color = BAR_OFF;
    }
    // Switches the emulated mouse driver on, so that scripted clicks are reported.
    void use_mouse() {
        mouse_active = -1;
        mouse_active = int16_t(mouse_call(0));
        ASSERT_NE(mouse_active, 0);
    }
};

// Fills the screen with a recognisable pattern so that restored cells can be checked. Its
// attributes all have the top bit set, so none of them is one of the colors above or the
// shadow's.
inline void pattern_screen() {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        screen_buffer[i * 2] = uint8_t('A' + i % 26);
        screen_buffer[i * 2 + 1] = uint8_t(0x80 + i % 113);
    }
}

inline std::vector<uint8_t> snapshot() {
    return {screen_buffer, screen_buffer + SCREEN_BYTES};
}

inline bool screen_equals(const std::vector<uint8_t>& before) {
    return std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) == 0;
}

// The same, but for the description line (row 24), which menus leave as they wrote it.
inline bool screen_equals_above_description(const std::vector<uint8_t>& before) {
    return std::memcmp(before.data(), screen_buffer, SCREEN_BYTES - SCREEN_COLS * 2) == 0;
}

// The attributes of a run of cells written as letters: N normal, H highlight, B border,
// O bar on, F bar off, S shadow, ? anything else.
inline std::string attr_letters(int col, int row, int count) {
    std::string letters;
    for (int i = 0; i < count; ++i) {
        switch (cell_attr(col + i, row)) {
        case NORMAL:
            letters += 'N';
            break;
        case HIGHLIGHT:
            letters += 'H';
            break;
        case BORDER:
            letters += 'B';
            break;
        case BAR_ON:
            letters += 'O';
            break;
        case BAR_OFF:
            letters += 'F';
            break;
        case SHADOW_ATTR:
            letters += 'S';
            break;
        default:
            letters += '?';
            break;
        }
    }
    return letters;
}
