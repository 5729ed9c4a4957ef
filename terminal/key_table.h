// The terminal's key sequences and the keys they name, read from its description: the
// standard key capabilities by their curses key codes, and the description's own keys
// beyond them (kUP5, kDC3 ...) by codes above KEY_MAX and their names. The program reads
// and decodes the terminal's bytes itself; this table is what names the keys.
#pragma once
#include <cstddef>

// Builds the table from the terminal description in use (setupterm's).
void build_key_table();
// What the table says of the bytes seq[0, length): the key's code when they are a whole
// key and the start of no longer one; -1 when they are the start of a longer key; 0 when
// they start no key.
int key_table_lookup(const char* seq, size_t length);
// Gives a sequence (which starts with Esc) a key, over any it had.
void define_table_key(const char* seq, int code);
// Takes a sequence out of the table.
void remove_table_key(const char* seq);
// The name of a key beyond the standard ones ("kUP5"), or nullptr.
const char* key_table_name(int code);
