// Any bytes as the help file: showing help must read nothing beyond the file's lines,
// draw nothing off its window, and leave the screen as it found it once a key closes the
// window. The first byte picks the topic, the second the item index; the rest is the file.
#include "help/help_viewer.h"
#include "input/keyboard.h"
#include "screen/screen.h"
#include "shell/display.h"
#include "terminal/headless_terminal.h"
#include "terminal/key_codes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const TOPICS[] = {"options",
                              "tmcolors",
                              "tpcolors",
                              "user_misc",
                              "tamrk_files",
                              "alarms",
                              "colors",
                              "ring_times",
                              "",
                              "x",
                              "abcdefghijklmnopqrstuvwxyzabcdefg"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char* topic = TOPICS[data[0] % (sizeof TOPICS / sizeof TOPICS[0])];
    int16_t index = int16_t(int8_t(data[1]));

    HeadlessTerminal term;
    terminal = &term;
    init_display();
    flush_keys();

    // The file in memory, copied so that a read past its end would land outside the copy.
    std::vector<uint8_t> bytes(data + 2, data + size);
    help_file = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");

    for (int i = 0; i < SCREEN_CELLS; ++i) {
        screen_buffer[i * 2] = uint8_t(i % 251);
        screen_buffer[i * 2 + 1] = uint8_t(i % 241);
    }
    std::vector<uint8_t> before(screen_buffer, screen_buffer + SCREEN_BYTES);

    term.key(KEY_CODE_ESC);
    try {
        show_help(topic, index);
    } catch (const ScriptEnded&) {
        std::abort(); // the one key always closes what was shown
    }
    if (help_window.is_open || std::memcmp(before.data(), screen_buffer, SCREEN_BYTES) != 0)
        std::abort();

    if (help_file) std::fclose(help_file);
    help_file = nullptr;
    terminal = nullptr;
    return 0;
}
