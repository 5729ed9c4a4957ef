// Cells beneath the open windows. A window keeps the cells under its frame, its rows and
// its shadow (one row below, one column right) from the moment it opens; the lowest
// window that holds a cell keeps what lies under every window.
#include "ui/under_windows.h"

#include "screen/screen.h"
#include "ui/window.h"

namespace {

struct Area {
    int left, top, width, height;
    bool holds(int col, int row) const {
        return col >= left && col < left + width && row >= top && row < top + height;
    }
};

// What open_window keeps: the frame, the rows and the shadow.
Area kept_area(const Window& w) {
    return {w.left - 1, w.top - 1, w.width + 3, w.height + 3};
}

// What the window draws over: the frame and its rows.
Area drawn_area(const Window& w) {
    return {w.left - 1, w.top - 1, w.width + 2, w.height + 2};
}

// The shadow: the row under the frame and the column right of it, characters kept.
bool in_shadow(const Window& w, int col, int row) {
    const Area below{w.left + 1, w.top + w.height + 1, w.width + 1, 1};
    const Area right{w.left + w.width + 1, w.top, 1, w.height + 1};
    return below.holds(col, row) || right.holds(col, row);
}

} // namespace

void put_cell_under_windows(int16_t col, int16_t row, int16_t attr, uint8_t ch) {
    const int stored =
        window_stack.depth < WINDOW_STACK_SIZE ? window_stack.depth : WINDOW_STACK_SIZE;
    bool kept = false, covered = false, shaded = false;
    for (int i = 0; i < stored; ++i) {
        const Window& w = *window_stack.windows[i];
        if (!w.is_open || !w.saved_cells) continue;
        const Area area = kept_area(w);
        if (!kept && area.holds(col, row)) {
            uint8_t* cell = w.saved_cells + ((row - area.top) * area.width + col - area.left) * 2;
            cell[0] = ch;
            cell[1] = uint8_t(attr);
            kept = true;
        }
        if (drawn_area(w).holds(col, row)) covered = true;
        if (in_shadow(w, col, row)) shaded = true;
    }
    if (covered) return;
    if (shaded)
        put_cell(col, row, cell_attr(col, row), ch);
    else
        put_cell(col, row, attr, ch);
}
