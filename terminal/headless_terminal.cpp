// The headless terminal's scripted input, clock and shown cells. The seam it stands in for
// is terminal.h; what the program does with its input is the idle pump's.
#include "terminal/headless_terminal.h"

#include "terminal/key_codes.h"

#include <cstring>
#include <poll.h>

void HeadlessTerminal::key(uint16_t code) {
    keys({code});
}

void HeadlessTerminal::keys(const std::vector<uint16_t>& burst) {
    Step step{Step::keys, burst};
    script.push_back(step);
}

void HeadlessTerminal::type(const std::string& ascii) {
    // A byte above 127 has no key code, so it is queued as a step with code 0, not skipped.
    for (unsigned char ch : ascii) key(ascii_key_code(ch));
}

// Whether this arrives as a press or only as a move is settled when the step is taken, by
// mouse_reporting at that time.
void HeadlessTerminal::click(int col, int row, int button) {
    Step step{Step::press, {}};
    step.col = col;
    step.row = row;
    step.button = button;
    script.push_back(step);
}

void HeadlessTerminal::move(int col, int row) {
    Step step{Step::move, {}};
    step.col = col;
    step.row = row;
    script.push_back(step);
}

void HeadlessTerminal::advance(int64_t ms) {
    Step step{Step::pause, {}};
    step.ms = ms;
    script.push_back(step);
}

void HeadlessTerminal::jump(int64_t ms) {
    Step step{Step::jump, {}};
    step.ms = ms;
    script.push_back(step);
}

void HeadlessTerminal::present(const uint8_t* cells, int col, int row, CursorShape shape) {
    ++presents;
    // Copies the whole screen, so cells must hold SCREEN_BYTES bytes; the caller may change them
    // afterwards.
    std::memcpy(shown, cells, SCREEN_BYTES);
    shown_cursor_col = col;
    shown_cursor_row = row;
    shown_shape = shape;
}

const std::vector<InputEvent>& HeadlessTerminal::wait_input(int64_t deadline_ms) {
    ++waits;
    std::vector<InputEvent>& events = input;
    events.clear();
    // The program's own descriptors are real ones: readable now, the wait ends at once.
    ready_descriptors.clear();
    for (int fd : watched_descriptors) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) ready_descriptors.push_back(fd);
    }
    if (!ready_descriptors.empty()) return events;
    for (;;) {
        if (script.empty()) {
            if (deadline_ms < 0) throw ScriptEnded{};
            if (clock_ms < deadline_ms) clock_ms = deadline_ms;
            return events;
        }
        Step& step = script.front();
        if (step.kind == Step::pause) {
            // Sleep through the pause, but wake at a deadline that falls inside it.
            if (deadline_ms >= 0 && deadline_ms < clock_ms + step.ms) {
                if (deadline_ms > clock_ms) {
                    step.ms -= deadline_ms - clock_ms;
                    clock_ms = deadline_ms;
                }
                return events;
            }
            clock_ms += step.ms;
            script.pop_front();
            continue;
        }
        if (step.kind == Step::jump) {
            clock_ms += step.ms;
            script.pop_front();
            return events;
        }
        switch (step.kind) {
        case Step::keys:
            for (uint16_t code : step.codes)
                events.push_back({.kind = InputEvent::key, .code = code});
            break;
        case Step::press:
            // A terminal reports presses only while reporting is switched on; otherwise
            // only the pointer's move is seen.
            events.push_back({.kind = mouse_reporting ? InputEvent::press : InputEvent::position,
                              .col = step.col,
                              .row = step.row,
                              .button = step.button});
            break;
        case Step::move:
            events.push_back({.kind = InputEvent::position, .col = step.col, .row = step.row});
            break;
        case Step::pause:
        case Step::jump:
            break;
        }
        script.pop_front();
        return events;
    }
}
