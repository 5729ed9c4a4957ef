// The headless twin of the terminal: an in-memory screen, a scripted input source and a
// scripted clock, so that tests drive the real logic and read cells, cursor and files.
#pragma once
#include "terminal/terminal.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Thrown by wait_input when the script has run out and nothing else can wake the
// program: the test has seen everything it scripted.
struct ScriptEnded {};
// Thrown by act_on_signals when the test has a termination signal pending: where the
// real terminal would end the program.
struct EndedBySignal {
    int sig;
};

class HeadlessTerminal : public Terminal {
  public:
    // What was presented last.
    uint8_t shown[SCREEN_BYTES] = {};
    int shown_cursor_col = 0;
    int shown_cursor_row = 0;
    CursorShape shown_shape = CursorShape::normal;

    // The scripted world.
    int64_t clock_ms = 1'700'000'000'000; // a Tuesday in November 2023, 22:13:20 UTC
    bool mouse_capable = true;
    bool mouse_reporting = false;
    int colors = 256;
    int rows = SCREEN_ROWS;

    // Counters for tests of the idle behaviour.
    int presents = 0;
    int waits = 0;
    int restores = 0;
    int signal_checks = 0;
    // A termination signal that has come (0: none); act_on_signals ends the run on it.
    int pending_signal = 0;

    // Script steps, taken one per wait (a wait that finds one of the watched descriptors
    // readable takes none): a key (or a burst of keys arriving together), a
    // mouse press at a cell, a pointer move, or time passing without input.
    void key(uint16_t code);
    void keys(const std::vector<uint16_t>& burst); // arrive together, in one wait
    void type(const std::string& ascii);           // one step per character
    void click(int col, int row, int button = 0);  // 0 left, 1 right
    void move(int col, int row);
    void advance(int64_t ms);
    // The clock moves by ms (back when negative) with no wake on the way, as across a
    // suspend or when the system's time is set; the wait returns at once after it.
    void jump(int64_t ms);
    bool script_done() const { return script.empty(); }

    void present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape) override;
    const std::vector<InputEvent>& wait_input(int64_t deadline_ms) override;
    int64_t now_ms() override { return clock_ms; }
    bool can_report_mouse() override { return mouse_capable; }
    void set_mouse_reporting(bool on) override { mouse_reporting = on; }
    int color_count() override { return colors; }
    int row_count() override { return rows; }
    void restore() override { ++restores; }
    void act_on_signals() override {
        ++signal_checks;
        if (pending_signal) throw EndedBySignal{pending_signal};
    }

  private:
    struct Step {
        enum Kind { keys, press, move, pause, jump } kind;
        std::vector<uint16_t> codes;
        int col = 0, row = 0, button = 0;
        int64_t ms = 0;
    };
    std::deque<Step> script;
};
