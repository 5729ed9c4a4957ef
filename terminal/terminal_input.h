// Reading the terminal: one read of everything that has arrived, and turning the bytes
// into items for the decoder, the keys named by the table of the terminal's key sequences
// (key_table.h).
#pragma once
#include "terminal/key_decoder.h"

#include <string>
#include <vector>

// Terminals whose application keypad sends its own sequences (ESC O x ...) whatever
// NumLock says, so that with NumLock off the keypad's arrows would type digits
// (rxvt-unicode, st, mlterm, by their descriptions): their keypad is left in its numeric
// mode, where NumLock on types digits and NumLock off sends the cursor keys. What sets the
// application keypad (ESC =) is then left out of the modes sent.
bool keypad_stays_numeric();
constexpr const char* APPLICATION_KEYPAD = "\033=";
// The description's smkx, less ESC = where the keypad stays numeric: the cursor and
// keypad keys' modes, set at start and again after a suspend.
std::string keypad_mode_bytes();
// The keys' sequences named from the terminal description in use, and the Esc delay
// (ESCDELAY, else a short one) read. (The terminal's own modes are signals.cpp's.)
void set_terminal_input_modes();
// The same, with the keys' sequences read later: by read_terminal_keys, or when input
// first comes. The program reads them once its first screen has gone out, which that
// screen does not wait for.
void set_terminal_input_modes_keys_later();
void read_terminal_keys();
// How long a started escape sequence waits for its rest before its bytes go as they are
// (a little more follows for a slow link): ESCDELAY's milliseconds when set, as curses
// programs read it (a second when it is no number), else 25.
int escape_delay_ms();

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
