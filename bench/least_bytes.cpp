// The lower bound a benchmark holds the writer's output against: the cheapest cursor moves,
// color changes and characters that turn one screen shot into another. The shots are read
// from the pty session's emulator.
#include "least_bytes.h"

#include <algorithm>
#include <string>

namespace {

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

int utf8_length(char32_t ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

bool same_look(const ScreenCell& a, const ScreenCell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.reverse == b.reverse &&
           a.underline == b.underline && a.blink == b.blink;
}

bool same_cell(const ScreenCell& a, const ScreenCell& b) {
    return a.ch == b.ch && same_look(a, b);
}

// Length of one color parameter: 3x/4x for the low eight, 9x/10x for the bright eight,
// 38;5;n / 48;5;n beyond, 39/49 for the default.
int color_param(int color, bool background) {
    if (color < 0) return 2;
    if (color < 8) return 2;
    if (color < 16) return background ? 3 : 2;
    return 5 + digits(color);
}

// The shortest SGR sequence from the attributes in force to the ones a cell needs.
int sgr_cost(const ScreenCell& from, const ScreenCell& to) {
    if (same_look(from, to)) return 0;
    int params = 0, length = 0;
    auto add = [&](int n) {
        length += n;
        ++params;
    };
    if (from.fg != to.fg) add(color_param(to.fg, false));
    if (from.bg != to.bg) add(color_param(to.bg, true));
    if (from.bold != to.bold) add(to.bold ? 1 : 2);
    if (from.reverse != to.reverse) add(to.reverse ? 1 : 2);
    if (from.underline != to.underline) add(to.underline ? 1 : 2);
    if (from.blink != to.blink) add(to.blink ? 1 : 2);
    // A reset ("0", or nothing) followed by the wanted parameters may be shorter.
    int reset = 0, reset_params = 0;
    ScreenCell plain;
    auto add_reset = [&](int n) {
        reset += n;
        ++reset_params;
    };
    if (to.fg != plain.fg) add_reset(color_param(to.fg, false));
    if (to.bg != plain.bg) add_reset(color_param(to.bg, true));
    if (to.bold) add_reset(1);
    if (to.reverse) add_reset(1);
    if (to.underline) add_reset(1);
    if (to.blink) add_reset(1);
    const int direct = 3 + length + params - 1;
    const int via_reset = 3 + reset + reset_params; // "\e[;..m" with the leading empty reset
    return std::min(direct, reset_params == 0 ? 3 : via_reset);
}

// The cheapest way to move the cursor from (col, row) to (to_col, to_row); unknown = -1.
int move_cost(int col, int row, int to_col, int to_row) {
    if (col == to_col && row == to_row) return 0;
    int best = 4 + digits(to_row + 1) + digits(to_col + 1);         // CUP
    if (to_col == 0) best = std::min(best, 3 + digits(to_row + 1)); // CUP row H
    if (row == to_row && col >= 0) {
        int gap = to_col - col;
        if (gap > 0) best = std::min(best, gap == 1 ? 3 : 3 + digits(gap));   // CUF
        if (gap < 0) best = std::min(best, gap == -1 ? 1 : 3 + digits(-gap)); // BS / CUB
        if (to_col == 0) best = std::min(best, 1);                            // CR
    }
    if (row >= 0 && to_row == row + 1 && to_col == 0) best = std::min(best, 2); // CR LF
    if (row >= 0 && to_col == col && to_row != row) {
        int gap = to_row - row;
        best = std::min(best, 3 + digits(gap < 0 ? -gap : gap)); // CUU / CUD
    }
    return best;
}

} // namespace

ScreenShot take_shot(const PtySession& session) {
    ScreenShot shot;
    shot.cols = session.cols();
    shot.rows = session.rows();
    shot.cells.reserve(shot.cols * shot.rows);
    for (int row = 0; row < shot.rows; ++row)
        for (int col = 0; col < shot.cols; ++col) shot.cells.push_back(session.cell(col, row));
    shot.cursor = session.cursor();
    return shot;
}

ScreenShot blank_shot(int cols, int rows) {
    ScreenShot shot;
    shot.cols = cols;
    shot.rows = rows;
    shot.cells.assign(cols * rows, ScreenCell{});
    return shot;
}

int changed_cells(const ScreenShot& before, const ScreenShot& after) {
    int count = 0;
    for (size_t i = 0; i < after.cells.size(); ++i)
        if (!same_cell(before.cells[i], after.cells[i])) ++count;
    return count;
}

long least_bytes(const ScreenShot& before, const ScreenShot& after) {
    long bytes = 0;
    int col = before.cursor.col, row = before.cursor.row;
    ScreenCell pen; // the attributes in force; taken as the default at the start
    bool first = true;
    for (int y = 0; y < after.rows; ++y) {
        for (int x = 0; x < after.cols; ++x) {
            const ScreenCell& want = after.at(x, y);
            if (same_cell(before.at(x, y), want)) continue;
            // Moving costs less than rewriting the unchanged cells between, unless those
            // cells are few, in the pen's colors and single-byte characters.
            int move = move_cost(col, row, x, y);
            if (row == y && col >= 0 && x > col) {
                int rewrite = 0;
                bool fits = true;
                for (int g = col; g < x && fits; ++g) {
                    const ScreenCell& keep = after.at(g, y);
                    fits = same_look(keep, pen);
                    rewrite += utf8_length(keep.ch);
                }
                if (fits) move = std::min(move, rewrite);
            }
            bytes += move;
            bytes += first ? sgr_cost(ScreenCell{}, want) : sgr_cost(pen, want);
            first = false;
            pen = want;
            bytes += utf8_length(want.ch);
            col = x + 1;
            row = y;
            if (col >= after.cols) col = row = -1; // the terminal's pending wrap: unknown
        }
    }
    if (after.cursor.visible) bytes += move_cost(col, row, after.cursor.col, after.cursor.row);
    if (after.cursor.visible != before.cursor.visible) bytes += 6;
    return bytes;
}
