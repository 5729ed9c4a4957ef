// The keyboard buffer, the ring that the idle pump fills with decoded keys, and read_key on
// top of it. Decoding is the terminal's; waiting is the idle wait's.
#include "input/keyboard.h"

#include "input/idle_wait.h"
#include "input/screen_blanker.h"

namespace {

// The keyboard buffer: a ring of key codes filled by the terminal layer. The BIOS holds
// 15 keys; this one holds more so that a pasted path arrives whole.
constexpr int KEY_BUFFER_SIZE = 256;
uint16_t key_buffer[KEY_BUFFER_SIZE];
int key_head; // next key to take
int key_count;

} // namespace

void push_key(uint16_t code) {
    if (key_count == KEY_BUFFER_SIZE) return;
    key_buffer[(key_head + key_count) % KEY_BUFFER_SIZE] = code;
    ++key_count;
}

bool key_waiting() {
    return key_count > 0;
}

uint16_t take_key() {
    if (key_count == 0) return 0;
    uint16_t code = key_buffer[key_head];
    key_head = (key_head + 1) % KEY_BUFFER_SIZE;
    --key_count;
    return code;
}

void flush_keys() {
    key_head = key_count = 0;
}

void reset_keyboard_state() {
    flush_keys();
}

int16_t read_key(int command) {
    blanker_check();
    if (command == 1) {
        if (!key_waiting()) return 0;
        uint16_t code = key_buffer[key_head];
        return code == 0 ? int16_t(-1) : int16_t(code);
    }
    while (!key_waiting()) release_time();
    return int16_t(take_key());
}
