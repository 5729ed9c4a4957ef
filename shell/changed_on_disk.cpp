// The window of a file changed on disk at "Quit and save", and the save around it: the
// other program's changes and the sysop's are merged field by field where they don't
// meet; where they do, the meeting fields are listed and only Overwrite and Back remain.
#include "shell/changed_on_disk.h"

#include "input/mouse.h"
#include "menus/menu_select.h"
#include "settings/compare_and_swap.h"
#include "settings/record_merge.h"
#include "shell/message_rows.h"
#include "ui/window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int BOX_CELLS = 62;
constexpr int LIST_ROWS = 4;
constexpr int16_t BOX_TOP = 7;
using RowText = char[BOX_CELLS + 3]; // room for a pair of markup signs

RowText message_rows[2 + LIST_ROWS];
MenuItem message_items[2 + LIST_ROWS];

MenuItem merge_items[] = {
    {" &Merge      the other program's changes and yours together    ", ITEM_PLAIN, nullptr,
     nullptr},
    {" &Overwrite  your settings as they stand                       ", ITEM_PLAIN, nullptr,
     nullptr},
    {" &Back       to the main menu, edits kept, nothing written     ", ITEM_PLAIN, nullptr,
     nullptr},
};

enum class Choice { merge, overwrite, back };

void fill_row(int row, const std::string& text) {
    const std::string padded = padded_row(text.substr(0, BOX_CELLS + 2), BOX_CELLS);
    std::memcpy(message_rows[row], padded.c_str(), std::min(padded.size() + 1, sizeof(RowText)));
    message_rows[row][sizeof(RowText) - 1] = '\0';
    message_items[row] = {message_rows[row], ITEM_PLAIN, nullptr, nullptr};
}

// The conflicting keys, wrapped into the list rows from row on; what doesn't fit is
// counted. Returns the row after the list.
int fill_key_list(const std::vector<int>& fields, int row) {
    const int last = row + LIST_ROWS - 1;
    std::string line = "    ";
    size_t shown = 0;
    for (; shown < fields.size(); ++shown) {
        const std::string piece =
            std::string(FIELDS[fields[shown]].key) + (shown + 1 < fields.size() ? "," : "");
        // Room for the piece, and on the last row for a count of the rest.
        const size_t need = piece.size() + 1 + (row == last ? 12 : 0);
        if (line.size() + need > size_t(BOX_CELLS)) {
            if (row == last) break;
            fill_row(row++, line);
            line = "    ";
        }
        line += piece + " ";
    }
    if (shown < fields.size()) line += "and " + std::to_string(fields.size() - shown) + " more";
    fill_row(row++, line);
    return row;
}

// The message rows for this state of the file.
void build_message(const FieldMerge& merge, const DiskState& now, bool merge_offered) {
    int n = 0;
    fill_row(n++, "  ~The file was changed by another program since it was read~");
    if (!merge_offered) {
        if (now.presence == DiskState::missing)
            fill_row(n++, "  It is gone now; Overwrite writes it anew.");
        else if (now.presence == DiskState::unreadable)
            fill_row(n++, "  It can't be read now, so it can't be merged.");
        else {
            fill_row(n++, "  Changed both here and there, so it can't be merged:");
            n = fill_key_list(merge.conflicts, n);
        }
    }
    changed_on_disk_box.height = int16_t(n);
    changed_on_disk_pick.top = int16_t(BOX_TOP + n + 2);
    changed_on_disk_pick.items = merge_offered ? merge_items : merge_items + 1;
    changed_on_disk_pick.height = int16_t(merge_offered ? 3 : 2);
    changed_on_disk_pick.current = 0;
}

// The message stays up, without waiting, while the pick window under it takes the answer.
Choice ask(const FieldMerge& merge, const DiskState& now, bool merge_offered) {
    build_message(merge, now, merge_offered);
    // The save reset the mouse; the window takes clicks.
    if (mouse_active) mouse_show();
    Choice choice = Choice::back;
    if (open_window(&changed_on_disk_box)) {
        if (open_window(&changed_on_disk_pick)) {
            discard_presses();
            const int16_t row = select_item(&changed_on_disk_pick); // -1: Esc, right button
            const int first = merge_offered ? 0 : 1;
            if (row >= 0 && row + first == 0) choice = Choice::merge;
            if (row >= 0 && row + first == 1) choice = Choice::overwrite;
            close_window(&changed_on_disk_pick);
        }
        close_window(&changed_on_disk_box);
    }
    if (choice != Choice::back && mouse_active) mouse_call(0);
    return choice;
}

} // namespace

Window changed_on_disk_box = {.left = (SCREEN_COLS - BOX_CELLS) / 2,
                              .top = BOX_TOP,
                              .width = BOX_CELLS,
                              .height = 1,
                              .current = 0,
                              .chosen = 0,
                              .kind = KIND_MESSAGE,
                              .is_open = 0,
                              .draw_hook = nullptr,
                              .saved_cells = nullptr,
                              .items = message_items,
                              .help_topic = nullptr,
                              .descriptions = nullptr};
Window changed_on_disk_pick = {.left = (SCREEN_COLS - BOX_CELLS) / 2,
                               .top = BOX_TOP + 3,
                               .width = BOX_CELLS,
                               .height = 3,
                               .current = 0,
                               .chosen = 0,
                               .kind = KIND_PICK,
                               .is_open = 0,
                               .draw_hook = nullptr,
                               .saved_cells = nullptr,
                               .items = merge_items,
                               .help_topic = nullptr,
                               .descriptions = nullptr};

namespace {
const StartRecords CHANGED_ON_DISK_WINDOWS =
    start_records({&changed_on_disk_box, &changed_on_disk_pick});
} // namespace

void reset_changed_on_disk_state() {
    reset_windows(CHANGED_ON_DISK_WINDOWS);
    std::memset(message_rows, 0, sizeof message_rows);
    for (MenuItem& item : message_items) item = MenuItem{};
}

SaveAnswer save_asking_on_change() {
    DiskState now;
    for (;;) {
        const SwapResult result = save_unless_changed(now);
        if (result == SwapResult::written) return SaveAnswer::written;
        if (result == SwapResult::failed) return SaveAnswer::failed;
        // Changed: decide without the lock, then look again under it.
        const FieldValues base = values_of_disk_state(expected_disk_state());
        const FieldValues theirs = values_of_disk_state(now);
        const FieldMerge merge = merge_fields(base, theirs, read_all_fields());
        const bool merge_offered = now.presence == DiskState::read && merge.conflicts.empty();
        const Choice choice = ask(merge, now, merge_offered);
        if (choice == Choice::back) return SaveAnswer::back;
        if (choice == Choice::merge) store_all_fields(merge.merged);
        accept_disk_state(now);
    }
}
