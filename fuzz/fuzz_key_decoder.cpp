// Any input as ncurses could hand it over: the key decoder must turn it into key codes
// (never 0, the Ctrl-Break entry) and clicks on the 80 x 25 screen only, never reading
// past what it was given. Each byte is a character, except 0xFF k (a keypad key from the
// table below) and 0xFE h l (the character 0x100 * h + l, beyond ASCII).
#include "terminal/key_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <vector>

namespace {

struct Keypad {
    int key;
    const char* name;
};

const Keypad KEYPAD[] = {
    {KEY_UP, ""},          {KEY_DOWN, ""},         {KEY_LEFT, ""},        {KEY_RIGHT, ""},
    {KEY_HOME, ""},        {KEY_END, ""},          {KEY_PPAGE, ""},       {KEY_NPAGE, ""},
    {KEY_IC, ""},          {KEY_DC, ""},           {KEY_ENTER, ""},       {KEY_BACKSPACE, ""},
    {KEY_F(1), ""},        {KEY_F(12), ""},        {KEY_F(30), ""},       {KEY_F(63), ""},
    {KEY_A1, ""},          {KEY_B2, ""},           {KEY_BTAB, ""},        {KEY_RESIZE, ""},
    {KEY_MAX + 1, "kUP5"}, {KEY_MAX + 2, "kRIT3"}, {KEY_MAX + 3, "kDC9"}, {KEY_MAX + 4, ""},
};

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TermInput> items;
    for (size_t i = 0; i < size; ++i) {
        TermInput item;
        if (data[i] == 0xFF && i + 1 < size) {
            const Keypad& k = KEYPAD[data[++i] % (sizeof KEYPAD / sizeof KEYPAD[0])];
            item.kind = TermInput::keypad;
            item.value = uint32_t(k.key);
            item.name = k.name;
        } else if (data[i] == 0xFE && i + 2 < size) {
            item.value = uint32_t(data[i + 1]) << 8 | data[i + 2];
            i += 2;
        } else {
            item.value = data[i];
        }
        items.push_back(item);
    }
    (void)ends_in_partial_escape(items);
    const std::vector<InputEvent> events = decode_terminal_input(items);
    size_t keys = 0;
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case InputEvent::key:
            check(e.code != 0, "a key code of 0");
            ++keys;
            break;
        case InputEvent::press:
            check(e.button == 0 || e.button == 1, "a press of another button");
            [[fallthrough]];
        case InputEvent::position:
            check(e.col >= 0 && e.col < 80 && e.row >= 0 && e.row < 25, "a cell off the screen");
            break;
        }
    }
    check(keys <= items.size(), "more keys than items");
    return 0;
}
