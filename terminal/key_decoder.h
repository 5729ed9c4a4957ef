// Turning what is read from the terminal into the program's input: BIOS key codes
// for the keyboard buffer, and mouse presses and pointer moves for the mouse driver.
// A pure function of the items read in one go, so that it can be tested by tables.
#pragma once
#include "terminal/terminal.h"

#include <cstdint>
#include <string>
#include <vector>

// How the keypad in its application mode differs between terminal families: PuTTY sends
// its top row (NumLock / * -) as PF1 to PF4 (ESC O P ... S, elsewhere F1 to F4) and its +
// as ESC O l (elsewhere the VT keypad's comma). Set from the terminal's description.
struct KeypadLayout {
    bool pf_keys_on_keypad = false;
    bool comma_is_plus = false;
};
extern KeypadLayout keypad_layout;

// One item of what was read: a character, a key the terminal's key table named, or a mouse
// report.
struct TermInput {
    enum Kind : uint8_t { character, keypad, mouse } kind = character;
    uint32_t value = 0;            // the character, or the KEY_* code of a keypad key
    std::string name;              // a keypad key beyond KEY_MAX: its name ("kUP5"), else empty
    int col = 0, row = 0;          // mouse: the cell, 0-based
    unsigned long mouse_state = 0; // mouse: the report's bstate
};

// The key code of a character read from the terminal (control characters, printable
// ASCII, and other characters as a code page 437 character above 126); 0 for none.
uint16_t character_key_code(uint32_t ch);
// The key code of a keypad key (a curses key code); name is the key's name for codes beyond
// KEY_MAX.
// alt asks for the key held with Alt. 0 for keys the program has no code for.
uint16_t keypad_key_code(int key, const std::string& name, bool alt = false);

// Whether the items end in the start of an escape sequence (a lone Esc, ESC [, ESC [ 1 ;
// ...) whose rest may still be on its way over a slow link.
bool ends_in_partial_escape(const std::vector<TermInput>& items);
// The same for bytes as they were read, each byte a character.
bool ends_in_partial_escape(const unsigned char* bytes, size_t length);

// Decodes the items of one read, in order. Esc followed at once by a key that has an Alt
// code is that Alt key; a lone Esc is Esc. Mouse reports (SGR 1006 and X10) give the
// pointer's cell and presses of the left and right buttons; a report cut off at the end
// of the items gives nothing.
std::vector<InputEvent> decode_terminal_input(const std::vector<TermInput>& items);
// The same, added to the end of out: a kept vector, so that a key allocates nothing.
void decode_terminal_input(const std::vector<TermInput>& items, std::vector<InputEvent>& out);
