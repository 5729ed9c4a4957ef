// The real terminal's sleep: until the terminal, the signal wake pipe or one of the
// program's own descriptors can be read, or a time is due.
#pragma once
#include <cstdint>
#include <vector>

struct WaitFound {
    bool terminal = false; // the terminal has something (or has hung up)
    bool woken = false;    // the wake pipe has something: a signal came
    bool due = false;      // due_ms came without anything to read
};

// Sleeps as the terminal's wait needs it: until terminal_fd, wake_fd (-1: none) or one of
// watched can be read, until the wall clock reaches due_ms (milliseconds since the epoch;
// negative: no time), or for at most hold_ms (negative: no limit) while a started escape
// sequence waits for its rest; the hold's end is not "due". Fills ready with those of
// watched found readable. watched_generation changes whenever watched has changed, a
// descriptor closed and opened again under the same number too.
//
// Where the system has them, the descriptors stay registered with an epoll set and the
// time is a timer descriptor armed only when it is to come earlier than before: a key's
// wait then costs one call, which neither passes every descriptor to the kernel again nor
// sets up a timeout, whatever the clock's minute and the blanker ask for.
WaitFound wait_readable_or_due(int terminal_fd, int wake_fd, const std::vector<int>& watched,
                               unsigned watched_generation, int64_t due_ms, int hold_ms,
                               std::vector<int>& ready);
// Closes the epoll set and the timer, when the terminal is given back.
void close_input_wait();
