// Running a window by its kind: a message box, a pick list or a menu whose chosen rows open
// submenus, edit fields or call their actions. Choosing the row is menu_select's.
#include "menus/run_window.h"

#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "ui/line_editor.h"

namespace {

MenuItem not_implemented_items[] = {
    {"   ~Function Not Implemented~   ", ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue... ", ITEM_PLAIN, nullptr, nullptr},
};

// Stands in for a chosen row that has nothing to run. The box is closed again before returning, so
// the menu's loop goes on with its own window.
void show_not_implemented() {
    open_window(&not_implemented_box);
    wait_and_swallow();
    close_window(&not_implemented_box);
}

} // namespace

Window not_implemented_box = {
    .left = 25, .top = 15, .height = 2, .kind = KIND_MESSAGE, .items = not_implemented_items};

namespace {
const StartRecords RUN_WINDOW_WINDOWS = start_records({&not_implemented_box});
} // namespace

void reset_run_window_state() {
    reset_windows(RUN_WINDOW_WINDOWS);
}

// Submenus run by recursion: a plain row's window gets its own loop here, and when that one
// closes, the parent's loop resumes at its next select_item.
void run_window(Window* w) {
    if (!w) return;
    if (!top_window) top_window = w;
    if (w->kind == KIND_MESSAGE) {
        show_message(w);
        return;
    }
    if (!open_window(w)) return;
    discard_presses();

    for (;;) {
        const int16_t i = select_item(w);
        if (i < 0 || i >= w->height) {
            close_window(w);
            return;
        }
        // A click or hot key can choose a row other than the bar's without redrawing the
        // description, so the line is drawn again for the row really chosen.
        if (w->descriptions) {
            clear_description_line();
            if (w->descriptions[i])
                draw_item_text(DESCRIPTION_COL, DESCRIPTION_ROW, 0, w->descriptions[i], ITEM_PLAIN,
                               nullptr);
        }
        MenuItem& item = w->items[i];
        // A row with neither data nor action is a complete answer in a pick list, which closes;
        // any other kind of window shows the box and stays open.
        if (!item.data && !item.action) {
            if (w->kind == KIND_PICK) {
                close_window(w);
                return;
            }
            show_not_implemented();
        } else {
            switch (item.type) {
            case ITEM_PLAIN:
                run_window(static_cast<Window*>(item.data));
                if (w->kind == KIND_PICK) {
                    close_window(w);
                    return;
                }
                break;
            case ITEM_ACTION: {
                // A pick list stays open when the action returns -1, and a row with data but no
                // action counts as -1 too. Other windows ignore the result.
                const int16_t result = item.action ? item.action(w) : int16_t(-1);
                if (w->kind == KIND_PICK && result != -1) {
                    close_window(w);
                    return;
                }
                break;
            }
            // The editor is handed only the window; select_item has already left the chosen row's
            // index in w->current and w->chosen.
            case ITEM_STRING:
                edit_string_item(w);
                break;
            case ITEM_NUMBER:
                edit_number_item(w);
                break;
            default:
                break;
            }
        }
        discard_presses();
    }
}
