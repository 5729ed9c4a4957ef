// The keyboard buffer and read_key, which peeks at it or reads from it and runs the
// screen blanker's check on every look.
#pragma once
#include <cstdint>

// Command 1 peeks: 0 when no key waits, else the waiting key's code (a waiting code of 0,
// the Ctrl-Break entry, answers -1); the key stays. Command 0 waits for a key and
// removes it.
int16_t read_key(int command);

// Filled by the terminal layer with decoded keys; keys beyond the buffer's room are lost,
// as with the BIOS buffer.
void push_key(uint16_t code);
// The BIOS peek itself, without the blanker check.
bool key_waiting();
// Removes and returns the next key; 0 when none waits. No blanker check.
uint16_t take_key();
// Empties the buffer.
void flush_keys();
// An empty buffer, as at start-up.
void reset_keyboard_state();
