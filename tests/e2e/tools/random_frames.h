// Random screens for the output writer's oracle, the same from the same seed in the
// program that shows them (frame_player) and in the test that checks what a terminal
// makes of them: runs of new characters, colors changed under the same characters,
// changes a few cells apart, the last column, the last row and the bottom-right cell,
// and the cursor anywhere, at the edges or off the screen (hidden).
#pragma once
#include <cstdint>
#include <cstring>

namespace random_frames {

constexpr int COLS = 80, ROWS = 25;

struct Frame {
    uint8_t cells[COLS * ROWS * 2] = {};
    int cursor_col = 0, cursor_row = 0; // off the screen: hidden
    bool block = false;
};

// splitmix64: the same numbers on every platform.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
};

// A few looks used again and again, so that the writer's pen often stays, and now and
// then any of the 256.
inline uint8_t pick_attr(Random& r) {
    static const uint8_t common[] = {0x07, 0x1F, 0x70, 0x0F, 0x4E, 0x00, 0x17, 0x71, 0x87, 0x08};
    return r.below(3) ? common[r.below(int(sizeof common))] : uint8_t(r.below(256));
}

// ASCII mostly, box drawing and the other glyphs of code page 437 sometimes, blanks (0,
// 32, 255) too.
inline uint8_t pick_char(Random& r) {
    switch (r.below(6)) {
    case 0:
        return uint8_t(0xB0 + r.below(0x30));
    case 1:
        return uint8_t(r.below(256));
    case 2:
        return r.below(3) == 0 ? 0 : r.below(2) ? 32 : 255;
    default:
        return uint8_t(0x21 + r.below(0x5E));
    }
}

inline void put(Frame& f, int col, int row, uint8_t ch, uint8_t attr) {
    f.cells[(row * COLS + col) * 2] = ch;
    f.cells[(row * COLS + col) * 2 + 1] = attr;
}

inline void set_attr(Frame& f, int col, int row, uint8_t attr) {
    f.cells[(row * COLS + col) * 2 + 1] = attr;
}

// The first frame: the whole screen, in runs of one look.
inline void first_frame(Random& r, Frame& f) {
    uint8_t attr = pick_attr(r);
    for (int i = 0; i < COLS * ROWS; ++i) {
        if (r.below(12) == 0) attr = pick_attr(r);
        put(f, i % COLS, i / COLS, pick_char(r), attr);
    }
    f.cursor_col = r.below(COLS);
    f.cursor_row = r.below(ROWS);
}

// The next frame: one to six changes of the kinds above.
inline void next_frame(Random& r, Frame& f) {
    const int changes = 1 + r.below(6);
    for (int n = 0; n < changes; ++n) {
        const int row = r.below(ROWS), col = r.below(COLS);
        switch (r.below(8)) {
        case 0: { // a run of new characters in one look
            const uint8_t attr = pick_attr(r);
            for (int c = col, end = col + 1 + r.below(30); c < end && c < COLS; ++c)
                put(f, c, row, pick_char(r), attr);
            break;
        }
        case 1: { // the same characters in another look (a bar moving)
            const uint8_t attr = pick_attr(r);
            for (int c = col, end = col + 1 + r.below(40); c < end && c < COLS; ++c)
                set_attr(f, c, row, attr);
            break;
        }
        case 2: { // cells a few apart, the ones between in other looks
            const uint8_t attr = pick_attr(r);
            for (int c = col; c < COLS; c += 2 + r.below(5)) {
                put(f, c, row, pick_char(r), attr);
                if (r.below(3) == 0) break;
            }
            break;
        }
        case 3: // the last column
            put(f, COLS - 1, row, pick_char(r), pick_attr(r));
            if (r.below(2)) put(f, COLS - 2, row, pick_char(r), pick_attr(r));
            break;
        case 4: // the last row, to its end
            for (int c = col; c < COLS; ++c) put(f, c, ROWS - 1, pick_char(r), pick_attr(r));
            break;
        case 5: // the bottom-right cell alone
            put(f, COLS - 1, ROWS - 1, pick_char(r), pick_attr(r));
            break;
        case 6: { // bold, underline or reverse alone switched on or off (bit 3, blue, grey)
            const int c = col;
            const uint8_t old = f.cells[(row * COLS + c) * 2 + 1];
            const uint8_t flips[] = {0x08, 0x01, 0x77, 0x80, 0x70};
            set_attr(f, c, row, uint8_t(old ^ flips[r.below(5)]));
            break;
        }
        default: // one cell
            put(f, col, row, pick_char(r), pick_attr(r));
            break;
        }
    }
    switch (r.below(8)) {
    case 0:
        f.cursor_col = COLS - 1;
        f.cursor_row = r.below(ROWS);
        break;
    case 1:
        f.cursor_col = r.below(COLS);
        f.cursor_row = ROWS - 1;
        break;
    case 2:
        f.cursor_col = COLS - 1;
        f.cursor_row = ROWS - 1;
        break;
    case 3:
        f.cursor_col = r.below(2) ? -1 : COLS;
        f.cursor_row = r.below(ROWS);
        break;
    case 4:
        break; // where it was
    default:
        f.cursor_col = r.below(COLS);
        f.cursor_row = r.below(ROWS);
        break;
    }
    if (r.below(5) == 0) f.block = !f.block;
}

} // namespace random_frames
