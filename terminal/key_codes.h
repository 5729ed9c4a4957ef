// 16-bit keyboard codes as the PC BIOS delivers them: the character in the low byte, the
// scan code in the high byte. A character of 0 marks an extended key told by its scan code.
#pragma once
#include <cstdint>

constexpr uint8_t key_char(uint16_t code) {
    return code & 0xFF;
}
constexpr uint8_t key_scan(uint16_t code) {
    return code >> 8;
}
constexpr uint16_t make_key(uint8_t scan, uint8_t ch) {
    return uint16_t(scan << 8 | ch);
}

// The characters of Enter and Esc, as key_char gives them.
constexpr uint8_t CHAR_ENTER = 13;
constexpr uint8_t CHAR_ESC = 27;

// ASCII a to z as A to Z; every other byte as it is (the hot keys and the day letters are
// ASCII, whatever the locale says about the bytes above 127).
constexpr uint8_t ascii_upper(uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? uint8_t(ch - 'a' + 'A') : ch;
}

// Scan codes of the extended keys the program handles.
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_INS = 0x52;
constexpr uint8_t SCAN_DEL = 0x53;

// Whole codes of the keys that the tests and the terminal decoder use most.
constexpr uint16_t KEY_CODE_ENTER = 0x1C0D;
constexpr uint16_t KEY_CODE_ESC = 0x011B;
constexpr uint16_t KEY_CODE_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_CODE_TAB = 0x0F09;
constexpr uint16_t KEY_CODE_SPACE = 0x3920;
constexpr uint16_t KEY_CODE_F1 = make_key(SCAN_F1, 0);
constexpr uint16_t KEY_CODE_HOME = make_key(SCAN_HOME, 0);
constexpr uint16_t KEY_CODE_UP = make_key(SCAN_UP, 0);
constexpr uint16_t KEY_CODE_PGUP = make_key(SCAN_PGUP, 0);
constexpr uint16_t KEY_CODE_LEFT = make_key(SCAN_LEFT, 0);
constexpr uint16_t KEY_CODE_RIGHT = make_key(SCAN_RIGHT, 0);
constexpr uint16_t KEY_CODE_END = make_key(SCAN_END, 0);
constexpr uint16_t KEY_CODE_DOWN = make_key(SCAN_DOWN, 0);
constexpr uint16_t KEY_CODE_PGDN = make_key(SCAN_PGDN, 0);
constexpr uint16_t KEY_CODE_INS = make_key(SCAN_INS, 0);
constexpr uint16_t KEY_CODE_DEL = make_key(SCAN_DEL, 0);

// The BIOS key code of a printable ASCII character (32 to 126) or control character
// (1 to 31, 127) as a US keyboard types it; 0 for anything else.
uint16_t ascii_key_code(uint8_t ch);
// The key code of Alt with a letter or digit: an extended key with that key's scan code.
uint16_t alt_key_code(uint8_t ch);
