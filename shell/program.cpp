// The frame of the program: start-up in a fixed order, the main screen, and the shutdown
// that puts the user's screen and terminal back, reached either when the main menu is
// left by "Exit and abandon" or straight from "Quit and save".
#include "shell/program.h"

#include "input/idle_wait.h"
#include "input/mouse.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/changed_on_disk.h"
#include "shell/display.h"
#include "shell/main_screen.h"
#include "terminal/terminal.h"
#include "ui/screen.h"
#include "ui/window.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <locale.h>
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

// The failed-save message: three rows of SAVE_FAILED_CELLS cells each.
constexpr int SAVE_FAILED_CELLS = 44;
constexpr int REASON_INDENT = 3;
char save_failed_heading[SAVE_FAILED_CELLS + 3];
char save_failed_reason[SAVE_FAILED_CELLS + 1];
char save_failed_prompt[SAVE_FAILED_CELLS + 1];

MenuItem save_failed_items[] = {
    {save_failed_heading, ITEM_PLAIN, nullptr, nullptr},
    {save_failed_reason, ITEM_PLAIN, nullptr, nullptr},
    {save_failed_prompt, ITEM_PLAIN, nullptr, nullptr},
};

// Copies text into out and pads it with blanks to cells visible cells (markup excluded).
void pad_to_cells(char* out, const char* text, int cells) {
    int visible = 0;
    char* p = out;
    for (const char* t = text; *t; ++t) {
        *p++ = *t;
        if (*t != '~' && *t != '&') ++visible;
    }
    while (visible++ < cells) *p++ = ' ';
    *p = '\0';
}

// Fills the message texts for the error number err.
void fill_save_failed_texts(int err) {
    pad_to_cells(save_failed_heading, "   ~The settings were not saved:~", SAVE_FAILED_CELLS);

    // The reason as the system words it in plain ASCII (the C locale's wording: the
    // screen shows code page 437, not the user's locale), cut to the row and kept free of
    // markup.
    char reason[SAVE_FAILED_CELLS + 1] = {};
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const char* message = "The file could not be written";
    if (err != 0 && c_locale) message = strerror_l(err, c_locale);
    const int room = SAVE_FAILED_CELLS - REASON_INDENT - 1;
    int n = 0;
    for (int i = 0; i < REASON_INDENT; ++i) reason[n++] = ' ';
    for (const char* m = message; *m && n < REASON_INDENT + room; ++m) {
        const uint8_t ch = uint8_t(*m);
        reason[n++] = (ch == '~' || ch == '&' || ch < 32 || ch > 126) ? '?' : char(ch);
    }
    if (c_locale) freelocale(c_locale);
    pad_to_cells(save_failed_reason, reason, SAVE_FAILED_CELLS);

    pad_to_cells(save_failed_prompt, " Press any key to continue...", SAVE_FAILED_CELLS);
}

} // namespace

Window save_failed_box = {.left = (SCREEN_COLS - SAVE_FAILED_CELLS) / 2,
                          .top = 15,
                          .width = 0,
                          .height = int16_t(std::size(save_failed_items)),
                          .current = 0,
                          .chosen = 0,
                          .kind = KIND_MESSAGE,
                          .is_open = 0,
                          .draw_hook = nullptr,
                          .saved_cells = nullptr,
                          .items = save_failed_items,
                          .help_topic = nullptr,
                          .descriptions = nullptr};

void read_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' || arg[0] == '/') continue;
        std::memset(settings_name, 0, sizeof settings_name);
        std::strncpy(settings_name, arg, PATH_SIZE - 1);
    }
}

void restore_video() {
    // Blinking and the text mode have no counterpart on a terminal; what is left of the
    // adapter's restore is hiding the pointer.
    if (ega_present || vga_present) mouse_hide();
    terminal->present(screen_buffer, cursor_col, cursor_row, cursor_shape);
    terminal->restore();
}

int tamsetup_main(int argc, char** argv) {
    init_display();
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;
    read_command_line(argc, argv);
    load_settings();

    saved_cursor_col = get_cursor_col();
    saved_cursor_row = get_cursor_row();
    if (!screen_copy) screen_copy = new (std::nothrow) uint8_t[SCREEN_BYTES];
    if (!screen_copy) {
        terminal->restore();
        return 1;
    }
    save_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, screen_copy);

    try {
        idle_hook = show_clock;
        idle_hook_due = clock_due;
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
    const bool mouse_was_reset = mouse_active != 0;
    if (mouse_active) mouse_call(0);

    const SaveAnswer answer = save_asking_on_change();
    if (answer == SaveAnswer::written) throw SavedAndQuit{};
    if (answer == SaveAnswer::back) return w->current; // the file changed; nothing written

    // Not written: the file is as it was. Say why and go back to the menu with every
    // edit kept, so that the cause can be fixed and the save tried again.
    const int err = errno;
    if (mouse_was_reset) mouse_show(); // the reset hid the pointer
    fill_save_failed_texts(err);
    show_message(&save_failed_box);
    return w->current;
}
