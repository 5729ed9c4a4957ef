// What a screen change costs at the least on an ANSI terminal: the cursor moves, the color
// changes and the characters themselves, with the cheapest sequence for each.
#pragma once
#include "e2e/pty_session.h"

#include <vector>

struct ScreenShot {
    std::vector<ScreenCell> cells; // row after row
    CursorInfo cursor;
    int cols = 0, rows = 0;
    const ScreenCell& at(int col, int row) const { return cells[row * cols + col]; }
};

ScreenShot take_shot(const PtySession& session);
// A screen of blanks in the default colors, as a fresh terminal shows it.
ScreenShot blank_shot(int cols, int rows);

int changed_cells(const ScreenShot& before, const ScreenShot& after);
// The fewest bytes that turn before into after (cells, cursor position and visibility).
long least_bytes(const ScreenShot& before, const ScreenShot& after);
