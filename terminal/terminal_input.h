// Reading the terminal through ncurses: the input modes, everything that has arrived, and
// the sleep until more arrives.
#pragma once
#include "terminal/key_decoder.h"

#include <vector>

// Raw mode (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as characters), no echo, keypad decoding
// and a short Esc delay, on ncurses' current screen.
void set_terminal_input_modes();
// Reads what has arrived without sleeping (ncurses waits the Esc delay only inside an
// escape sequence).
std::vector<TermInput> read_terminal_input();
// The same, and when that ends in the start of an escape sequence, what follows on fd
// within a short while: the rest of a sequence that a slow link delivered late.
std::vector<TermInput> read_terminal_input(int fd);
// Sleeps until fd or extra_fd (-1: none) can be read or timeout_ms has passed (negative:
// no limit). True when something can be read.
bool wait_readable(int fd, int extra_fd, int timeout_ms);
// Whether the terminal has hung up (or input has ended): waiting on it would never end,
// and reading it would never block.
bool terminal_gone(int fd);
