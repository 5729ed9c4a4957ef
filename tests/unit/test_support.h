// Shared set-up for unit tests: the real logic on the headless terminal.
#pragma once
#include "screen/screen.h"
#include "shell/display.h"
#include "terminal/headless_terminal.h"

#include <gtest/gtest.h>
#include <string>

// Installs a headless terminal (256 colors, 80 x 25, a mouse) and runs the display set-up,
// so the color defaults are in place. Each test runs in its own process, so globals start
// fresh.
class HeadlessTest : public ::testing::Test {
  protected:
    HeadlessTerminal term;
    void SetUp() override {
        terminal = &term;
        init_display();
    }
    void TearDown() override { terminal = nullptr; }
};

// Ends the run as soon as the script is used up, even while the clock has a deadline
// (the plain twin would then let time pass for ever).
struct StoppingTerminal : HeadlessTerminal {
    const std::vector<InputEvent>& wait_input(int64_t deadline_ms) override {
        if (script_done()) throw ScriptEnded{};
        return HeadlessTerminal::wait_input(deadline_ms);
    }
};

// The characters of a run of cells of the screen buffer, as bytes (code page 437).
inline std::string screen_text(int col, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(cell_char(col + i, row));
    return text;
}

inline std::string screen_row(int row) {
    return screen_text(0, row, SCREEN_COLS);
}
