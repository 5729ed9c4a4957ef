// The seam between the program's logic and the outside world. The logic draws into the
// cell buffer and polls its key queue and mouse driver; a Terminal presents the cells,
// sleeps until input or a deadline, and hands back what it decoded, which the idle pump
// (input/idle_wait) feeds into the keyboard queue and the mouse driver. Two
// implementations: the real terminal through ncursesw, and a headless twin for tests.
#pragma once
#include "terminal/cells.h"

#include <cstdint>
#include <vector>

// One decoded piece of input: a key, a button pressed at a cell, or the pointer moved.
struct InputEvent {
    enum Kind : uint8_t { key, press, position } kind = key;
    uint16_t code = 0;    // key: the BIOS key code
    int col = 0, row = 0; // press, position: the cell
    int button = 0;       // press: 0 left, 1 right
};

struct Terminal {
    virtual ~Terminal() = default;

    // Hands over the cells that changed since the last call, the cursor and its shape.
    virtual void present(const uint8_t* cells, int cursor_col, int cursor_row,
                         CursorShape shape) = 0;
    // Sleeps until input arrives, one of watched_descriptors can be read, or the wall
    // clock reaches deadline_ms (milliseconds since the epoch; negative: no deadline),
    // then returns all decoded input, in order: the terminal's input, which the next wait
    // empties and fills again (kept, so that a key allocates nothing). Returns at once
    // when input is already available or the deadline has passed.
    virtual const std::vector<InputEvent>& wait_input(int64_t deadline_ms) = 0;
    std::vector<InputEvent> input;
    // Descriptors of the program's own (a file watch) that each wait watches beside the
    // terminal; the terminal only polls them and never reads them. Each wait leaves in
    // ready_descriptors those it found readable (empty when none), for the program to
    // read.
    // Changed through watch_descriptor and unwatch_descriptor, which count the changes, so
    // that a wait notices a descriptor closed and opened again under the same number.
    std::vector<int> watched_descriptors;
    std::vector<int> ready_descriptors;
    unsigned watched_generation = 0;
    void watch_descriptor(int fd) {
        watched_descriptors.push_back(fd);
        ++watched_generation;
    }
    // Before the descriptor is closed.
    void unwatch_descriptor(int fd) {
        std::erase(watched_descriptors, fd);
        ++watched_generation;
    }
    // Wall clock in milliseconds since the epoch.
    virtual int64_t now_ms() = 0;

    virtual bool can_report_mouse() = 0;
    virtual void set_mouse_reporting(bool on) = 0;
    // Colors the terminal can show: 0 for a monochrome terminal, else 8, 16, 256...
    virtual int color_count() = 0;
    // The terminal's rows when the program started.
    virtual int row_count() = 0;
    // Gives the terminal back as it was: normal screen, cursor, modes.
    virtual void restore() = 0;
    // For long work that does not wait for input: acts at once on a termination signal or
    // a hang-up that has come, by giving the terminal back and ending the program as the
    // wait would. Returns when there is none.
    virtual void act_on_signals() = 0;
};

// The terminal in use; set up by init_display (or by a test before it).
extern Terminal* terminal;

inline int64_t wall_seconds() {
    return terminal->now_ms() / 1000;
}
