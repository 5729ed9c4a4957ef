// Reading the terminal: the input modes, one read of everything that has arrived, and
// turning the bytes into items for the decoder. The bytes are read here rather than by
// ncurses, which reads one byte at a time and polls between them; ncurses' table of the
// terminal's key sequences still names the keys.
#pragma once
#include "terminal/key_decoder.h"

#include <string>
#include <vector>

// The keypad's application mode, in which ncurses names the cursor and function keys; it
// sends what ncurses has kept of the terminal's set-up so far. First: ncurses reads the
// description's keys when the mode is first set, over any defined before.
void set_keypad_mode();
// Terminals whose application keypad sends its own sequences (ESC O x ...) whatever
// NumLock says, so that with NumLock off the keypad's arrows would type digits
// (rxvt-unicode, st, mlterm, by their descriptions): their keypad is left in its numeric
// mode, where NumLock on types digits and NumLock off sends the cursor keys. What sets the
// application keypad (ESC =) is then taken out of what ncurses sends.
bool keypad_stays_numeric();
constexpr const char* APPLICATION_KEYPAD = "\033=";
// The description's smkx, less ESC = where the keypad stays numeric: the modes to set
// again when the program comes back from a suspend (ncurses' endwin sent rmkx).
std::string keypad_mode_bytes();
// Raw mode (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as characters), no echo, the keys'
// sequences named and a short Esc delay, on ncurses' current screen.
void set_terminal_input_modes();

enum class TerminalRead { data, nothing, gone };
// One read of fd (which poll found readable) into the bytes not yet handed on: gone at
// the end of input or when the terminal has hung up.
TerminalRead read_terminal_bytes(int fd);
// Appends the bytes read so far to items, as characters and keypad keys. The start of an
// escape sequence (or of a character) at their end stays behind for its rest, until it
// has waited about 50 ms: then it goes as it is (a lone Esc is Esc).
void take_terminal_input(std::vector<TermInput>& items);
// Milliseconds until the bytes held back go as they are; -1 when none are held.
int held_input_wait_ms();
// Drops what has been read and not handed on.
void forget_terminal_input();
// Sleeps until fd or extra_fd (-1: none) can be read or timeout_ms has passed (negative:
// no limit). True when something can be read.
bool wait_readable(int fd, int extra_fd, int timeout_ms);
// Whether the terminal has hung up (or input has ended): waiting on it would never end,
// and reading it would never block.
bool terminal_gone(int fd);
