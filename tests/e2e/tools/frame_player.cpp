// Shows a sequence of random screens on the real terminal layer, one for each key it
// reads, for the output writer's oracle (tests/e2e/writer_oracle_test.cpp).
//
//   frame_player SEED FRAMES [random|sparse|moves]
//
// Frame 0 is shown at start; every key shows the next; the key after the last ends it.
// The kind of frames (random_frames.h) is random unless named.
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "random_frames.h"
#include "screen/screen.h"
#include "shell/display.h"
#include "terminal/terminal.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    random_frames::FrameSource source(random_frames::frame_kind(argc > 3 ? argv[3] : nullptr),
                                      std::strtoull(argv[1], nullptr, 10));
    const int frames = std::atoi(argv[2]);
    init_display();
    random_frames::Frame frame;
    source.first(frame);
    for (int n = 0; n < frames; ++n) {
        if (n > 0) source.next(n, frame);
        std::memcpy(screen_buffer, frame.cells, sizeof frame.cells);
        cursor_col = int16_t(frame.cursor_col);
        cursor_row = int16_t(frame.cursor_row);
        cursor_shape = frame.block ? CursorShape::block : CursorShape::normal;
        while (wait_for_input() != WAKE_KEY) {
        }
        take_key();
    }
    terminal->restore();
    return 0;
}
