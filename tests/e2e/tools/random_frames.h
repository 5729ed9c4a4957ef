// Random screens for the output writer's oracle, the same from the same seed in the
// program that shows them (frame_player) and in the test that checks what a terminal
// makes of them: runs of new characters, colors changed under the same characters,
// changes a few cells apart, the last column, the last row and the bottom-right cell,
// and the cursor anywhere, at the edges or off the screen (hidden). Beside them: frames
// that change a cell or two or nothing at all, and a fixed script that starts the
// terminal's cursor at each edge and near it and makes the writer reach cells from there by
// each kind of move it has (home, carriage return, steps and jumps right, a column, a cell,
// the next row after the last column).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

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

// Few changes or none: half of the frames change nothing (the cursor may still move or
// change its shape), the others one or two cells.
inline void next_sparse_frame(Random& r, Frame& f) {
    const int changes = r.below(2) ? 0 : 1 + r.below(2);
    for (int n = 0; n < changes; ++n) {
        const int row = r.below(ROWS), col = r.below(COLS);
        if (r.below(2))
            put(f, col, row, pick_char(r), pick_attr(r));
        else
            set_attr(f, col, row, pick_attr(r));
    }
    if (r.below(3) == 0) {
        f.cursor_col = r.below(COLS);
        f.cursor_row = r.below(ROWS);
    }
    if (r.below(6) == 0) f.block = !f.block;
}

// The cursor-move script. Its first frame: every row a run of letters in one look (so
// that the writer may rewrite the cells between two changes), but row 13 in looks that
// change every third cell, and row 14 in lines of the box-drawing set.
struct MoveStep {
    int row;                // the row of the changes
    int start;              // the cursor's column on that row before them
    int first, second;      // the columns changed; second -1: one change only, 0: also
                            // the next row's first cell (after the last column)
    int next_col, next_row; // where the cursor goes afterwards (off the screen: hidden)
};

inline uint8_t script_letter(int col, int row) {
    return uint8_t('a' + (col + row) % 26);
}

inline void first_move_frame(Frame& f) {
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLS; ++col) {
            uint8_t attr = 0x07, ch = script_letter(col, row);
            if (row == 13) attr = col / 3 % 2 ? 0x1F : 0x07;
            if (row == 14) ch = col % 4 == 0 ? 0xC5 : 0xC4;
            put(f, col, row, ch, attr);
        }
    f.cursor_col = 0;
    f.cursor_row = 0;
    f.block = false;
}

// Each step starts with the cursor at one column of one row and changes cells of that row
// from there: the columns at and near both edges, one step right, a few, many, and back.
inline const std::vector<MoveStep>& move_steps() {
    static const std::vector<MoveStep> steps = [] {
        std::vector<MoveStep> out;
        const int rows[] = {0, 1, 12, 13, 14, ROWS - 2, ROWS - 1};
        const int starts[] = {0, 1, 2, 39, COLS - 3, COLS - 2, COLS - 1};
        const int gaps[] = {2, 3, 4, 6, 10, 30};
        int n = 0;
        for (int row : rows)
            for (int start : starts) {
                const int targets[] = {0,          1,         2,         3,         start - 1,
                                       start,      start + 1, start + 2, start + 3, start + 6,
                                       start + 40, COLS - 2,  COLS - 1};
                std::vector<int> seen;
                for (int t : targets) {
                    if (t < 0 || t >= COLS) continue;
                    bool again = false;
                    for (int s : seen) again = again || s == t;
                    if (again) continue;
                    seen.push_back(t);
                    // Every third step a second change further on the row, from wherever
                    // the first one left the cursor; after the last column, the next
                    // row's first cell.
                    int second = -1;
                    if (n % 3 == 1 && t + gaps[n % 6] < COLS) second = t + gaps[n % 6];
                    if (n % 2 == 0 && t == COLS - 1 && row < ROWS - 1) second = 0;
                    out.push_back({row, start, t, second, 0, 0});
                    ++n;
                }
            }
        // Each step leaves the cursor where the next one starts; every eleventh hides it
        // instead, so that the next one starts from where the last change left it.
        for (size_t i = 0; i < out.size(); ++i) {
            const bool last = i + 1 == out.size();
            const bool hide = i % 11 == 10;
            out[i].next_col = last || hide ? (i % 2 ? -1 : COLS) : out[i + 1].start;
            out[i].next_row = last ? 0 : out[i + 1].row;
        }
        return out;
    }();
    return steps;
}

// Frame n of the script, n from 1 (0 is first_move_frame): step n - 1's changes. Its
// characters change case at each visit; the script's first frame puts the cursor where
// step 0 starts.
inline void next_move_frame(int n, Frame& f) {
    const MoveStep& step = move_steps()[size_t(n - 1)];
    auto flip = [&f](int col, int row, uint8_t attr) {
        const uint8_t old = f.cells[(row * COLS + col) * 2];
        const uint8_t ch = row == 14                  ? (old == 0xC5 ? 0xC4 : 0xC5)
                           : old >= 'a' && old <= 'z' ? uint8_t(old - 32)
                                                      : uint8_t(old + 32);
        put(f, col, row, ch, attr);
    };
    // Mostly in the row's own look, so that the pen stays; every fifth step in another.
    const uint8_t attr = n % 5 == 0 ? 0x4E : f.cells[(step.row * COLS + step.first) * 2 + 1];
    flip(step.first, step.row, attr);
    if (step.second > 0)
        flip(step.second, step.row, f.cells[(step.row * COLS + step.second) * 2 + 1]);
    if (step.second == 0) flip(0, step.row + 1, f.cells[((step.row + 1) * COLS) * 2 + 1]);
    f.cursor_col = step.next_col;
    f.cursor_row = step.next_row;
    if (n % 7 == 0) f.block = !f.block;
}

inline int move_frames() {
    return int(move_steps().size()) + 1;
}

// The frames of a kind: random, sparse (few changes or none) or moves (the script).
enum class FrameKind { random, sparse, moves };

struct FrameSource {
    FrameKind kind;
    Random random;
    FrameSource(FrameKind k, uint64_t seed) : kind(k), random(seed) {}
    void first(Frame& f) {
        if (kind == FrameKind::moves) {
            first_move_frame(f);
            f.cursor_col = move_steps()[0].start;
            f.cursor_row = move_steps()[0].row;
        } else {
            first_frame(random, f);
        }
    }
    void next(int n, Frame& f) {
        switch (kind) {
        case FrameKind::random:
            next_frame(random, f);
            break;
        case FrameKind::sparse:
            next_sparse_frame(random, f);
            break;
        case FrameKind::moves:
            next_move_frame(n, f);
            break;
        }
    }
};

inline FrameKind frame_kind(const char* name) {
    if (name && std::strcmp(name, "sparse") == 0) return FrameKind::sparse;
    if (name && std::strcmp(name, "moves") == 0) return FrameKind::moves;
    return FrameKind::random;
}

} // namespace random_frames
