// The key codes of characters and Alt-letters on a US keyboard, as the PC BIOS gives them.
// Turning terminal input into codes is key_decoder.cpp's.
#include "terminal/key_codes.h"

namespace {

// Scan codes of the US keyboard for the printable ASCII characters 32 to 126.
constexpr uint8_t printable_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,       // x y z { | } ~
};

} // namespace

uint16_t ascii_key_code(uint8_t ch) {
    switch (ch) {
    case 8:
    case 127:
        return KEY_CODE_BACKSPACE;
    case 9:
        return KEY_CODE_TAB;
    case 13:
        return KEY_CODE_ENTER;
    case 27:
        return KEY_CODE_ESC;
    default:
        break;
    }
    if (ch >= 32 && ch <= 126) return make_key(printable_scan[ch - 32], ch);
    if (ch >= 1 && ch <= 26) return make_key(printable_scan['a' + ch - 1 - 32], ch); // Ctrl-letter
    switch (ch) {
    case 28:
        return make_key(0x2B, ch); // Ctrl-backslash
    case 29:
        return make_key(0x1B, ch); // Ctrl-]
    case 30:
        return make_key(0x07, ch); // Ctrl-^
    case 31:
        return make_key(0x0C, ch); // Ctrl-_
    default:
        return 0;
    }
}

uint16_t alt_key_code(uint8_t ch) {
    // Alt with a digit has scan codes of its own (Alt-1 0x78 ... Alt-0 0x81).
    if (ch >= '1' && ch <= '9') return make_key(uint8_t(0x78 + ch - '1'), 0);
    if (ch == '0') return make_key(0x81, 0);
    if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
    if (ch >= 32 && ch <= 126 && ch != ' ') return make_key(printable_scan[ch - 32], 0);
    return 0;
}
