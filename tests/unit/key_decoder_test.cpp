// Terminal input to BIOS key codes and mouse presses: tables of what ncurses hands over
// (characters and keypad keys) and what the program receives.
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that single characters, keypad keys and whole reads of terminal input come out as the
// right 16-bit key codes and mouse events. Characters and keypad keys are converted one at a time
// and compared as numbers. A whole read is built by read_of, goes through decode_terminal_input in
// one call and is flattened by describe, so that one string comparison covers the kind, order and
// number of its events. The last table asks only whether a read stops inside an escape sequence.
struct CharacterCase {
    uint32_t ch;
    // The high byte is the scan code and the low byte the character: 'a' is 0x1E61, scan code 0x1E
    // with 0x61. Characters with no key of their own have a zero high byte, as 0xE9 gives 0x0082.
    uint16_t code;
};

// Several inputs share one code: 127 and 8 both give Backspace, 13 and 10 both give Enter.
// Characters outside the PC character set, such as 0x20AC, must give 0x00FF rather than 0, which
// the keypad table uses for a key without a code.
TEST(KeyDecoder, Characters) {
    const CharacterCase cases[] = {
        {'a', 0x1E61},  {'A', 0x1E41},    {'z', 0x2C7A},    {'0', 0x0B30},    {'9', 0x0A39},
        {' ', 0x3920},  {'/', 0x352F},    {'~', 0x297E},    {'\r', 0x1C0D},   {'\t', 0x0F09},
        {127, 0x0E08},  {8, 0x0E08},      {27, 0x011B},     {3, 0x2E03},      {26, 0x2C1A},
        {28, 0x2B1C},   {19, 0x1F13},     {10, 0x1C0D},     {0, 0x0300},      {0xE9, 0x0082},
        {0xC7, 0x0080}, {0x2591, 0x00B0}, {0x20AC, 0x00FF}, {0x263A, 0x00FF}, {0x4E2D, 0x00FF},
    };
    for (const auto& c : cases) EXPECT_EQ(character_key_code(c.ch), c.code) << "character " << c.ch;
}

struct KeypadCase {
    // Either a curses key constant or, above KEY_MAX, a number that means nothing by itself and is
    // resolved through name.
    int key;
    const char* name;
    uint16_t code;
};

// Function keys come in groups of twelve, one group for each modifier: KEY_F(13) is 1 + 12,
// Shift-F1, and gives 0x5400; KEY_F(25) is Ctrl-F1 and KEY_F(49) is Alt-F1. In the names the last
// digit is the modifier: 2 is Shift and falls back to the plain key, 3 is Alt, 5 is Ctrl. An
// unknown name, or one without the digit, gives 0.
TEST(KeyDecoder, KeypadKeys) {
    const KeypadCase cases[] = {
        {KEY_UP, "", 0x4800},
        {KEY_DOWN, "", 0x5000},
        {KEY_LEFT, "", 0x4B00},
        {KEY_RIGHT, "", 0x4D00},
        {KEY_HOME, "", 0x4700},
        {KEY_END, "", 0x4F00},
        {KEY_PPAGE, "", 0x4900},
        {KEY_NPAGE, "", 0x5100},
        {KEY_IC, "", 0x5200},
        {KEY_DC, "", 0x5300},
        {KEY_A1, "", 0x4700},
        {KEY_A3, "", 0x4900},
        {KEY_C1, "", 0x4F00},
        {KEY_C3, "", 0x5100},
        {KEY_FIND, "", 0x4700},
        {KEY_SELECT, "", 0x4F00},
        {KEY_ENTER, "", 0x1C0D},
        {KEY_BACKSPACE, "", 0x0E08},
        {KEY_SLEFT, "", 0x4B00},
        {KEY_SRIGHT, "", 0x4D00},
        {KEY_SR, "", 0x4800},
        {KEY_SF, "", 0x5000},
        {KEY_BTAB, "", 0x0F00},
        {KEY_F(1), "", 0x3B00},
        {KEY_F(2), "", 0x3C00},
        {KEY_F(10), "", 0x4400},
        {KEY_F(11), "", 0x8500},
        {KEY_F(12), "", 0x8600},
        {KEY_F(13), "", 0x5400},
        {KEY_F(22), "", 0x5D00},
        {KEY_F(25), "", 0x5E00},
        {KEY_F(49), "", 0x6800},
        {KEY_B2, "", 0},
        {KEY_RESIZE, "", 0},
        {KEY_MAX + 1, "kRIT5", 0x7400},
        {KEY_MAX + 2, "kLFT5", 0x7300},
        {KEY_MAX + 3, "kUP3", 0x9800},
        {KEY_MAX + 4, "kDN2", 0x5000},
        {KEY_MAX + 5, "kHOM5", 0x7700},
        {KEY_MAX + 6, "kDC5", 0x9300},
        {KEY_MAX + 7, "kXYZ5", 0},
        {KEY_MAX + 8, "kUP", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keypad_key_code(c.key, c.name), c.code) << "key " << c.key << " " << c.name;
}

// A read as ncurses delivers it: characters, with keypad keys written as negative numbers.
std::vector<TermInput> read_of(const std::vector<long>& values) {
    std::vector<TermInput> items;
    for (long v : values) {
        TermInput item;
        // The sign is free to mark a keypad key because curses key codes and characters are both
        // never negative. Zero counts as a character.
        if (v < 0) {
            item.kind = TermInput::keypad;
            item.value = uint32_t(-v);
        } else {
            // The kind keeps the default of TermInput here, so that default has to be the
            // character kind.
            item.value = uint32_t(v);
        }
        items.push_back(item);
    }
    return items;
}

// The iterator pair selects the vector's range constructor, which gives one element for each byte.
// Keep the texts to 7-bit characters: where char is signed, a higher byte would become negative
// and read_of would take it for a keypad key.
std::vector<long> chars(const std::string& text) {
    return {text.begin(), text.end()};
}

// Events written compactly: a key code, or a position (P col row) or a press (L/R col row).
std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    char text[32];
    for (const auto& e : events) {
        // Each piece ends in a blank, the last one too, so expected strings need their trailing
        // blank. The code is padded to four digits: Alt-X, 0x2D00, reads "2D00 ".
        if (e.kind == InputEvent::key) std::snprintf(text, sizeof text, "%04X ", e.code);
        if (e.kind == InputEvent::position)
            std::snprintf(text, sizeof text, "P%d,%d ", e.col, e.row);
        // Button 0 is written as L and any other as R. A press follows a position event of its
        // own, so a left click reads "P12,5 L12,5 ".
        if (e.kind == InputEvent::press)
            std::snprintf(text, sizeof text, "%c%d,%d ", e.button ? 'R' : 'L', e.col, e.row);
        out += text;
    }
    return out;
}

struct SequenceCase {
    const char* name;
    // The items of one read, in the order they arrived, with keypad keys negated.
    std::vector<long> read;
    // What describe must return; an empty string means the input is swallowed without an event.
    const char* events;
};

class DecodeSequence : public ::testing::TestWithParam<SequenceCase> {};

// The decoder gets the whole read at once, so a sequence cut off at its end has nothing more to
// wait for and must be settled in this call.
TEST_P(DecodeSequence, GivesTheEvents) {
    EXPECT_EQ(describe(decode_terminal_input(read_of(GetParam().read))), GetParam().events);
}

// Mouse positions are sent from 1 and reported from 0. In the SGR form 13;6 becomes 12,5; column
// 81 would be 80, off the screen, and gives nothing. The X10 form sends each value as a byte with
// 32 added: in "p9 the button is 34 - 32 = 2, right, the column 112 - 33 = 79 and the row 57 - 33
// = 24. Dropped sequences are followed by a q to show that decoding resumes at the right byte. The
// case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, DecodeSequence,
    ::testing::Values(
        SequenceCase{"lone_esc", {27}, "011B "}, SequenceCase{"two_escs", {27, 27}, "011B 011B "},
        SequenceCase{"alt_x", {27, 'x'}, "2D00 "}, SequenceCase{"alt_shift_x", {27, 'X'}, "2D00 "},
        // Alt-1 and Alt-2 are F1 and F2, for terminals that take the function keys.
        SequenceCase{"alt_1", {27, '1'}, "3B00 "}, SequenceCase{"alt_2", {27, '2'}, "3C00 "},
        SequenceCase{"alt_digit", {27, '3'}, "7A00 "},
        SequenceCase{"alt_then_key", {27, 'q', 'w'}, "1000 1177 "},
        SequenceCase{"esc_then_enter", {27, '\r'}, "011B 1C0D "},
        SequenceCase{"alt_up", {27, -KEY_UP}, "9800 "},
        SequenceCase{"paste", chars("ab1"), "1E61 3062 0231 "},
        SequenceCase{"keypad_keys", {-KEY_F(1), -KEY_DOWN}, "3B00 5000 "},
        SequenceCase{"sgr_left_press", chars("\x1b[<0;13;6M"), "P12,5 L12,5 "},
        SequenceCase{"sgr_release", chars("\x1b[<0;13;6m"), "P12,5 "},
        SequenceCase{"sgr_right_press", chars("\x1b[<2;80;25M"), "P79,24 R79,24 "},
        SequenceCase{"sgr_middle_press", chars("\x1b[<1;3;3M"), "P2,2 "},
        SequenceCase{"sgr_wheel", chars("\x1b[<64;3;3M"), "P2,2 "},
        SequenceCase{"sgr_drag", chars("\x1b[<32;4;3M"), "P3,2 "},
        SequenceCase{"sgr_ctrl_click", chars("\x1b[<16;4;3M"), "P3,2 L3,2 "},
        SequenceCase{"sgr_outside_screen", chars("\x1b[<0;81;3M"), ""},
        SequenceCase{"sgr_press_and_release_together", chars("\x1b[<0;2;2M\x1b[<0;2;2mz"),
                     "P1,1 L1,1 P1,1 2C7A "},
        SequenceCase{"x10_left_press", chars("\x1b[M !!"), "P0,0 L0,0 "},
        SequenceCase{"x10_right_press", chars("\x1b[M\"p9"), "P79,24 R79,24 "},
        SequenceCase{"x10_release", chars("\x1b[M#!!"), "P0,0 "},
        // Reports whose rest never came (cut off at the end of what was held): nothing,
        // rather than their bytes as typed keys or a press at a cell half known.
        SequenceCase{"x10_cut_after_two_bytes", chars("\x1b[M +"), ""},
        SequenceCase{"x10_cut_after_one_byte", chars("a\x1b[M "), "1E61 "},
        SequenceCase{"x10_cut_after_its_introducer", chars("\x1b[M"), ""},
        SequenceCase{"sgr_cut_in_its_numbers", chars("\x1b[<0;13"), ""},
        SequenceCase{"sgr_cut_after_its_introducer", chars("z\x1b[<"), "2C7A "},
        SequenceCase{"csi_up", chars("\x1b[A"), "4800 "},
        SequenceCase{"ss3_up", chars("\x1bOA"), "4800 "},
        SequenceCase{"csi_ctrl_right", chars("\x1b[1;5C"), "7400 "},
        SequenceCase{"csi_alt_down", chars("\x1b[1;3B"), "A000 "},
        SequenceCase{"csi_shift_up_is_up", chars("\x1b[1;2A"), "4800 "},
        SequenceCase{"csi_home_end", chars("\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~"),
                     "4700 4F00 4700 4F00 4700 4F00 "},
        SequenceCase{"csi_ins_del_pages", chars("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
                     "5200 5300 4900 5100 "},
        SequenceCase{"csi_ctrl_del", chars("\x1b[3;5~"), "9300 "},
        SequenceCase{"csi_function_keys", chars("\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[24~"),
                     "3B00 3F00 4000 4400 8600 "},
        SequenceCase{"csi_shift_f5", chars("\x1b[15;2~"), "5800 "},
        SequenceCase{"csi_alt_f1", chars("\x1b[1;3P"), "6800 "},
        SequenceCase{"csi_ctrl_f2", chars("\x1b[1;5Q"), "5F00 "},
        SequenceCase{"ss3_function_keys", chars("\x1bOP\x1bOS"), "3B00 3E00 "},
        SequenceCase{"linux_function_keys", chars("\x1b[[A\x1b[[E"), "3B00 3F00 "},
        SequenceCase{"shift_tab", chars("\x1b[Z"), "0F00 "},
        SequenceCase{"keypad_enter", chars("\x1bOM"), "1C0D "},
        SequenceCase{"application_keypad_digits", chars("\x1bOp\x1bOy\x1bOn\x1bOk"),
                     "5230 4939 532E 4E2B "},
        SequenceCase{"unknown_csi_dropped", chars("\x1b[1;99zq"), "1071 "},
        SequenceCase{"unknown_tilde_dropped", chars("\x1b[99~q"), "1071 "},
        SequenceCase{"unknown_ss3_dropped", chars("\x1bOzq"), "1071 "},
        SequenceCase{"bad_sgr_report_dropped", chars("\x1b[<0;1Mq"), "1071 "}),
    [](const auto& info) { return std::string(info.param.name); });

struct TailCase {
    const char* name;
    std::vector<long> read;
    // True if more bytes could still complete the sequence the read ends in.
    bool partial;
};

// A lone escape counts as partial although decode_terminal_input turns the same read into 011B:
// this question is separate from decoding. The X10 report needs three bytes after its M, so " !"
// is partial and " !!" complete. A keypad item after the escape is a whole key already and leaves
// nothing open.
TEST(KeyDecoder, PartialEscapeSequenceAtTheEnd) {
    const TailCase cases[] = {
        {"lone_esc", {27}, true},
        {"csi_introducer", chars("\x1b["), true},
        {"csi_parameters", chars("\x1b[1;5"), true},
        {"csi_complete", chars("\x1b[A"), false},
        {"ss3_introducer", chars("\x1bO"), true},
        {"ss3_complete", chars("\x1bOA"), false},
        {"alt_key", chars("\x1bx"), false},
        {"plain", chars("ab"), false},
        {"esc_after_text", {'a', 27}, true},
        {"sgr_report_started", chars("\x1b[<0;13"), true},
        {"sgr_report_complete", chars("\x1b[<0;13;6M"), false},
        {"x10_report_started", chars("\x1b[M !"), true},
        {"x10_report_complete", chars("\x1b[M !!"), false},
        {"linux_function_started", chars("\x1b[["), true},
        {"esc_then_keypad", {27, -KEY_UP}, false},
    };
    // A failed row doesn't stop the loop, and its name in the message tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(ends_in_partial_escape(read_of(c.read)), c.partial) << c.name;
}

} // namespace
