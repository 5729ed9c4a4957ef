// The frame of the program: start-up in a fixed order, the main screen, and the shutdown
// that puts the user's screen and terminal back, reached either when the main menu is
// left by "Exit and abandon" or straight from "Quit and save".
#include "shell/program.h"

#include "input/idle_wait.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "screen/screen.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "safekeeping/write_access.h"
#include "shell/changed_on_disk.h"
#include "shell/changes_window.h"
#include "shell/command_line.h"
#include "shell/disk_watch.h"
#include "shell/display.h"
#include "shell/file_warnings.h"
#include "shell/main_screen.h"
#include "shell/message_rows.h"
#include "terminal/terminal.h"
#include "ui/window.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Thrown by quit_and_save once the file is written, caught in tamsetup_main. It unwinds
// the main menu's loops without running any more of their code; no window is closed on
// the way (windows are plain records), since the shutdown puts back the whole screen.
struct SavedAndQuit {};

// The user's screen and cursor as they were before the program drew anything.
uint8_t* screen_copy;
uint16_t saved_cursor_col;
uint16_t saved_cursor_row;

// The failed-save message: four rows of SAVE_FAILED_CELLS cells each. The same window
// says so when the new bytes are in place but could not be made safe on disk.
constexpr int SAVE_FAILED_CELLS = 54;
constexpr int REASON_INDENT = 3;
constexpr int ROW_BYTES = SAVE_FAILED_CELLS + 8;
char save_failed_heading[ROW_BYTES];
char save_failed_name[ROW_BYTES];
char save_failed_reason[ROW_BYTES];
char save_failed_prompt[ROW_BYTES];

MenuItem save_failed_items[] = {
    {save_failed_heading, ITEM_PLAIN, nullptr, nullptr},
    {save_failed_name, ITEM_PLAIN, nullptr, nullptr},
    {save_failed_reason, ITEM_PLAIN, nullptr, nullptr},
    {save_failed_prompt, ITEM_PLAIN, nullptr, nullptr},
};

void set_text(char* row, const std::string& text) {
    const std::string padded = padded_row(text, SAVE_FAILED_CELLS);
    std::strncpy(row, padded.c_str(), ROW_BYTES - 1);
    row[ROW_BYTES - 1] = '\0';
}

// Fills the message texts for the outcome of the save: its heading, the file's name and
// the reason (the system's, or one of the save's own such as "not a regular file").
void fill_save_failed_texts(SaveFailure failure, int err) {
    const std::string indent(REASON_INDENT, ' ');
    const int room = SAVE_FAILED_CELLS - REASON_INDENT - 1;
    set_text(save_failed_heading, failure == SaveFailure::not_durable
                                      ? "   ~Saved, but perhaps not yet safe on disk:~"
                                      : "   ~The settings were not saved:~");
    set_text(save_failed_name, indent + name_in_cells(settings_path, room));
    std::string reason = "The file could not be written";
    if (failure == SaveFailure::system_error || failure == SaveFailure::not_durable) {
        if (err != 0) reason = reason_text(err);
    } else {
        reason = save_failure_reason(failure, err);
    }
    set_text(save_failed_reason, indent + plain_text(reason, room));
    set_text(save_failed_prompt, " Press any key to continue...");
}

} // namespace

Window save_failed_box = {.left = (SCREEN_COLS - SAVE_FAILED_CELLS) / 2,
                          .top = 15,
                          .height = int16_t(std::size(save_failed_items)),
                          .kind = KIND_MESSAGE,
                          .items = save_failed_items};

namespace {
const StartRecords PROGRAM_WINDOWS = start_records({&save_failed_box});
} // namespace

void reset_program_state() {
    reset_windows(PROGRAM_WINDOWS);
    for (char* row :
         {save_failed_heading, save_failed_name, save_failed_reason, save_failed_prompt})
        std::memset(row, 0, ROW_BYTES);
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

    saved_cursor_col = get_cursor_col();
    saved_cursor_row = get_cursor_row();
    if (!screen_copy) screen_copy = new (std::nothrow) uint8_t[SCREEN_BYTES];
    if (!screen_copy) {
        terminal->restore();
        return 1;
    }
    save_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, screen_copy);

    try {
        // The clock, and with it the look at the file for a change by another program.
        start_disk_watch();
        idle_hook = disk_watch_idle;
        idle_hook_due = clock_due;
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

    // Not written: the file is as it was. Say why and go back to the menu with every
    // edit kept, so that the cause can be fixed and the save tried again.
    const int err = errno;
    if (mouse_was_reset) mouse_show(); // the reset hid the pointer
    fill_save_failed_texts(save_failure, err);
    show_message(&save_failed_box);
    return w->current;
}
