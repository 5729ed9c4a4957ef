// The frame of the program: start-up in a fixed order, the main screen, and the shutdown
// that puts the user's screen and terminal back, reached either when the main menu is
// left by "Exit and abandon" or straight from "Quit and save".
#include "shell/program.h"

#include "input/idle_wait.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "safekeeping/write_access.h"
#include "screen/screen.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/changed_on_disk.h"
#include "shell/changes_window.h"
#include "shell/command_line.h"
#include "shell/disk_watch.h"
#include "shell/display.h"
#include "shell/file_warnings.h"
#include "shell/lock_wait_notice.h"
#include "shell/main_screen.h"
#include "shell/message_rows.h"
#include "terminal/terminal.h"
#include "ui/window.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Thrown by quit_and_save once the file is written, caught in tamsetup_main. It unwinds
// the main menu's loops without running any more of their code; no window is closed on
// the way (windows are plain records), since the shutdown puts back the whole screen.
struct SavedAndQuit {};

// The user's screen and cursor as they were before the program drew anything.
uint8_t* screen_copy;
uint16_t saved_cursor_col;
uint16_t saved_cursor_row;

// The failed-save message: a heading, the file's name, the reason on up to two rows, for a
// save that failed part way what that means on two more, and the prompt; SAVE_FAILED_CELLS
// cells each. The same window says so when the new bytes are in place but could not be
// made safe on disk.
constexpr int SAVE_FAILED_CELLS = 54;
constexpr int REASON_INDENT = 3;
constexpr int ROW_BYTES = SAVE_FAILED_CELLS + 8;
constexpr int MOST_ROWS = 7;
char save_failed_rows[MOST_ROWS][ROW_BYTES];
MenuItem save_failed_items[MOST_ROWS];

// The reason, cut at a blank into rows of at most cells characters.
std::vector<std::string> wrapped(const std::string& text, int cells, size_t most_rows) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size() && rows.size() < most_rows) {
        size_t end = text.size();
        if (end - at > size_t(cells)) {
            end = text.rfind(' ', at + size_t(cells));
            if (end == std::string::npos || end <= at || rows.size() + 1 == most_rows)
                end = at + size_t(cells);
        }
        rows.push_back(text.substr(at, end - at));
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return rows;
}

// Fills the message for the outcome of the save: its heading, the file's name, the reason
// (the system's, or one of the save's own such as "not a regular file") and, for a save
// that wrote part of the file, what the file may hold now.
void fill_save_failed_texts(SaveFailure failure, int err) {
    const std::string indent(REASON_INDENT, ' ');
    const int room = SAVE_FAILED_CELLS - REASON_INDENT - 1;
    std::vector<std::string> rows;
    if (failure == SaveFailure::not_durable)
        rows.push_back("   ~Saved, but perhaps not yet safe on disk:~");
    else if (failure == SaveFailure::partly_written)
        rows.push_back("   ~The save failed part way through writing:~");
    else
        rows.push_back("   ~The settings were not saved:~");
    rows.push_back(indent + name_in_cells(settings_path, room));
    std::string reason = "The file could not be written";
    if (failure == SaveFailure::system_error || failure == SaveFailure::not_durable ||
        failure == SaveFailure::partly_written) {
        if (err != 0) reason = reason_text(err);
    } else {
        reason = save_failure_reason(failure, err);
    }
    for (const std::string& part : wrapped(plain_text(reason, 2 * room), room, 2))
        rows.push_back(indent + part);
    if (failure == SaveFailure::partly_written) {
        rows.push_back(indent + "It may hold the new settings, or part of them.");
        rows.push_back(indent + "Your edits are kept: save again.");
    }
    rows.push_back(" Press any key to continue...");
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string padded = padded_row(rows[i], SAVE_FAILED_CELLS);
        std::strncpy(save_failed_rows[i], padded.c_str(), ROW_BYTES - 1);
        save_failed_rows[i][ROW_BYTES - 1] = '\0';
        save_failed_items[i] = {save_failed_rows[i], ITEM_PLAIN, nullptr, nullptr};
    }
    save_failed_box.height = int16_t(rows.size());
}

} // namespace

Window save_failed_box = {.left = (SCREEN_COLS - SAVE_FAILED_CELLS) / 2,
                          .top = 15,
                          .height = 4,
                          .kind = KIND_MESSAGE,
                          .items = save_failed_items};

namespace {
const StartRecords PROGRAM_WINDOWS = start_records({&save_failed_box});
} // namespace

void reset_program_state() {
    reset_windows(PROGRAM_WINDOWS);
    std::memset(save_failed_rows, 0, sizeof save_failed_rows);
    for (MenuItem& item : save_failed_items) item = MenuItem{};
}

void restore_video() {
    // Blinking and the text mode have no counterpart on a terminal; what is left of the
    // adapter's restore is hiding the pointer.
    if (ega_present || vga_present) mouse_hide();
    terminal->present(screen_buffer, cursor_col, cursor_row, cursor_shape);
    terminal->restore();
}

int tamsetup_main(int argc, char** argv) {
    // --help, --version and a file name too long to hold are answered on the standard
    // streams, before the terminal is touched, so that they work in a pipe.
    if (const int code = answer_command_line(argc, argv, stdout, stderr); code >= 0) return code;
    init_display();
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;
    read_command_line(argc, argv);
    load_settings();
    settings_read_only = !may_save_settings(loaded_settings.location);
    announce_lock_waits_on_screen();

    saved_cursor_col = get_cursor_col();
    saved_cursor_row = get_cursor_row();
    if (!screen_copy) screen_copy = new (std::nothrow) uint8_t[SCREEN_BYTES];
    if (!screen_copy) {
        terminal->restore();
        return 1;
    }
    save_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, screen_copy);

    try {
        // The clock, and with it the look at the file for a change by another program;
        // the watch starts once the first screen has gone out.
        start_disk_watch_when_shown();
        idle_hook = disk_watch_idle;
        idle_hook_due = disk_watch_due;
        changes_key_hook = changes_key;
        run_main_screen();
    } catch (const SavedAndQuit&) {
        // The settings are written; the open menus are abandoned where they stood.
    }

    restore_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, screen_copy);
    set_cursor_pos(int16_t(saved_cursor_col), int16_t(saved_cursor_row));
    restore_video();
    return 0;
}

int16_t quit_and_save(Window* w) {
    // A file that was not read, or not all understood, is written over only when the
    // sysop says so once more; "Back to the menu" keeps every edit.
    if (!overwrite_confirmed()) return w->current;

    const bool mouse_was_reset = mouse_active != 0;
    if (mouse_active) mouse_call(0);

    const SaveAnswer answer = save_asking_on_change();
    // What the next save expects may have moved (a Merge or an Overwrite taken in): row
    // 2's mark follows it.
    if (answer != SaveAnswer::written) {
        const int err = errno; // the failure's reason, said below
        look_for_disk_change();
        errno = err;
    }
    if (answer == SaveAnswer::back) return w->current; // the file changed; nothing written
    if (answer == SaveAnswer::written) {
        // Written, but the directory could not be flushed: said before the program ends.
        if (save_failure == SaveFailure::not_durable) {
            fill_save_failed_texts(save_failure, save_error);
            show_message(&save_failed_box);
        }
        throw SavedAndQuit{};
    }

    // Not written (the file as it was), or written in place part way (the message says
    // what the file may hold now). Say why and go back to the menu with every edit kept,
    // so that the cause can be fixed and the save tried again.
    const int err = errno;
    if (mouse_was_reset) mouse_show(); // the reset hid the pointer
    fill_save_failed_texts(save_failure, err);
    show_message(&save_failed_box);
    return w->current;
}
