// "Waiting for another program that is writing tamrk.inf...": opened by the writers' lock
// while it waits, closed when the wait ends, each time presented at once.
#include "shell/lock_wait_notice.h"

#include "safekeeping/save_lock.h"
#include "screen/screen.h"
#include "shell/message_rows.h"
#include "terminal/terminal.h"
#include "ui/window.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int BOX_CELLS = 62;
constexpr char LEAD[] = "  Waiting for another program that is writing ";
constexpr char TAIL[] = "...";

// Static because items points into it for as long as the window exists. The 8 bytes past the cells
// leave room for the terminator and a little markup.
char row[BOX_CELLS + 8];
MenuItem items[] = {{row, ITEM_PLAIN, nullptr, nullptr}};

void present_now() {
    // The terminal must be open by now, since the pointer is used untested.
    terminal->present(screen_buffer, cursor_col, cursor_row, cursor_shape);
}

} // namespace

Window lock_wait_box = {.left = (SCREEN_COLS - BOX_CELLS) / 2,
                        .top = 15,
                        .height = int16_t(std::size(items)),
                        .kind = KIND_MESSAGE,
                        .items = items};

namespace {
const StartRecords LOCK_WAIT_WINDOWS = start_records({&lock_wait_box});
} // namespace

void reset_lock_wait_notice_state() {
    reset_windows(LOCK_WAIT_WINDOWS);
    std::memset(row, 0, sizeof row);
}

void show_lock_wait(const std::string& name, bool waiting) {
    // Only a change of state draws: a repeated call with the same waiting value falls through to
    // the plain return.
    if (waiting && !lock_wait_box.is_open) {
        // 62 cells less 46 for LEAD, 3 for TAIL and 1 kept blank leave 12 for the name, so
        // tamrk.inf fits whole.
        const int room = BOX_CELLS - int(sizeof LEAD - 1) - int(sizeof TAIL - 1) - 1;
        const std::string text = LEAD + name_in_cells(name, room) + TAIL;
        const std::string padded = padded_row(text, BOX_CELLS);
        // The copy stops one byte short, so the last byte keeps its zero and ends the text.
        std::strncpy(row, padded.c_str(), sizeof row - 1);
        if (!open_window(&lock_wait_box)) return;
    } else if (!waiting && lock_wait_box.is_open) {
        close_window(&lock_wait_box);
    } else {
        return;
    }
    present_now();
}

void announce_lock_waits_on_screen() {
    save_lock_notice_ms = LOCK_WAIT_NOTICE_MS;
    save_lock_wait_notice = show_lock_wait;
}
