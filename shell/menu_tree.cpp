// The menu tree: every window record that starts at the main menu, with its rows, help
// topics and description lines. Texts are code page 437 bytes; every blank is part of the
// layout (the first row of each window sets the window's width at its first opening).
#include "shell/menu_tree.h"

#include "editors/build_date.h"
#include "editors/color_editors.h"
#include "editors/ring_schedule.h"
#include "editors/session_control.h"
#include "settings/working_vars.h"
#include "shell/program.h"

#include <iterator>

// The 64 field cells of a path row.
#define PATH_FIELD "****************************************************************"
// As row 0 of both version warnings this string sets their width, so its length must match the 54
// visible cells that the text rows below it are padded to.
#define BLANKS_54 "                                                      "

// about_items takes build_date.text as the value of the about box's second row, so the date shown
// there comes from this object.
BuildDate build_date = make_build_date(BUILD_DATE_TEXT);

// The words after "Built with" on the about box's second row name the compiler family.
#if defined(__clang__)
#define ABOUT_BUILD_ROW " Built with clang++ on *                                  "
#elif defined(__GNUC__)
// clang defines __GNUC__ as well, so this branch means g++ only because __clang__ is tested before
// it. The trailing blanks make up for the shorter compiler name: every variant of the row must be
// as wide as row 0 of the about box.
#define ABOUT_BUILD_ROW " Built with g++ on *                                      "
#else
// Taken when neither macro is defined. The longer wording pushes the "*" cell, where the date
// starts, to the right, and the row has fewer trailing blanks to stay at the same width.
#define ABOUT_BUILD_ROW " Built with a C++ compiler on *                           "
#endif

namespace {

// The third member is a window to open here, but the value's address in ITEM_STRING and
// ITEM_NUMBER rows elsewhere. quit_and_save comes back with the current row when the save is
// declined or fails; after a successful write it throws past run_window instead. The exit row
// needs neither window nor function: leaving the menu ends run_window without a save.
MenuItem main_menu_items[] = {
    {" &Menu colors...    ", ITEM_PLAIN, &menu_colors_menu, nullptr},
    {" &Chat colors...    ", ITEM_PLAIN, &chat_colors_menu, nullptr},
    {" &Session control...", ITEM_PLAIN, &session_menu, nullptr},
    {" &Ring schedule...  ", ITEM_ACTION, nullptr, edit_ring_schedule},
    {" &Files...          ", ITEM_PLAIN, &files_menu, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Quit and save     ", ITEM_ACTION, nullptr, quit_and_save},
    {" &Exit and abandon  ", ITEM_EXIT, nullptr, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &About...          ", ITEM_PLAIN, &about_box, nullptr},
};

// Matched to main_menu_items by position, so a separator needs its nullptr entry: entry 5 stands
// for the first separator and entry 6 for "Quit and save". The window record holds just a pointer
// to this table, without a length, so a row added or moved there needs the same change here.
const char* const main_menu_descriptions[] = {
    "Change border, normal, highlighted, select bar text.",
    "Change ~local~ chat colors.",
    "Enable mouse, auto user time and lastuser adjust, etc.",
    "Set times when callers can poll with and without sound.",
    "Change files and/or paths used by Tamrik.",
    nullptr,
    "Quit Tamsetup and ~save all your changes~.",
    "Exit Tamsetup ~without writing~ any changes to the .INF file.",
    nullptr,
    "Check version and compile date.",
};

// edit_menu_color picks the color word by the row's index.
MenuItem menu_colors_items[] = {
    {" &Border character   \xAF", ITEM_ACTION, nullptr, edit_menu_color},
    {" &Normal text        \xAF", ITEM_ACTION, nullptr, edit_menu_color},
    {" &Highlighted text   \xAF", ITEM_ACTION, nullptr, edit_menu_color},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Select bar text on \xAF", ITEM_ACTION, nullptr, edit_menu_color},
    {" S&elect bar text off\xAF", ITEM_ACTION, nullptr, edit_menu_color},
};

// Entry 3 is the separator's. A hex escape takes in every hex digit that follows it, so each code
// page byte here is followed by a comma, a blank or the closing quote; a letter from A to F or a
// digit directly after one would become part of the escape.
const char* const menu_colors_descriptions[] = {
    "Change the colors of characters \xBF, \xC0, \xD9, \xDA, \xB4, \xC3, and \xC4",
    "Change the colors of non-selection text in the menu.",
    "Change the colors of the selection characters.",
    nullptr,
    "Change text color when the select bar is over it.",
    "Change text color when it is selected.",
};

// edit_chat_color picks the color word by the row's index.
MenuItem chat_colors_items[] = {
    {" &Sysop window text  \xAF", ITEM_ACTION, nullptr, edit_chat_color},
    {" &Caller window text \xAF", ITEM_ACTION, nullptr, edit_chat_color},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Label text         \xAF", ITEM_ACTION, nullptr, edit_chat_color},
    {" &Information text   \xAF", ITEM_ACTION, nullptr, edit_chat_color},
    {" &Multitasker text   \xAF", ITEM_ACTION, nullptr, edit_chat_color},
};

// The separator is row 2, so the label, information and multitasker texts are entries 3 to 5, the
// same indexes their rows have when edit_chat_color is called.
const char* const chat_colors_descriptions[] = {
    "Forground and background of sysop window.",
    "Forground and background of caller window(s).",
    nullptr,
    "Text labeling info such as baud rate, etc.",
    "Information displayed on information bars.",
    "Text that shows what multitasker you're running under.",
};

// The value words after the colons are only the first picture: show_session_values
// writes the current switch values over them.
MenuItem session_items[] = {
    {" &Time adjust : manual ", ITEM_ACTION, nullptr, toggle_time_adjust},
    {" &Update user : manual ", ITEM_ACTION, nullptr, toggle_update_user},
    {" &Caller ring : open   ", ITEM_ACTION, nullptr, toggle_caller_ring},
    {" &Verify quit : yes    ", ITEM_ACTION, nullptr, toggle_verify_quit},
    {" &Mouse used  : yes    ", ITEM_ACTION, nullptr, toggle_mouse},
    {" &Shell swap  : no     ", ITEM_ACTION, nullptr, toggle_shell_swap},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Poll period : ** sec ", ITEM_NUMBER, &poll_period, nullptr},
    {" Screen &blank: ** min ", ITEM_NUMBER, &blank_minutes, nullptr},
};

// Entries 0 to 5 belong to the switches, entry 6 to the separator, and entries 7 and 8 to the two
// number rows.
const char* const session_descriptions[] = {
    "Determines if chat time added back automatically to caller on exit.",
    "Determines if LASTUSER file is written automatically on exit.",
    "Global caller block. Overides any settings in &Ring schedule.",
    "Determines if ALT Q in Tamrik exits without asking.",
    "Enable or disable use of the mouse.",
    "Enable or disable swap of program out of main memory during shell.",
    nullptr,
    "Set time, in seconds, multiline server scans status dir for callers.",
    "Set time, in minutes, that Tamrik will blank screen after inactivity.",
};

// Each path row is 74 visible cells: 9 for the label, 64 for the field and a closing blank; the &
// takes no cell. The task row has a field of two cells and is padded with blanks to the same 74.
// The rows point at the working variables themselves, and the letters marked with & are all
// different.
MenuItem files_items[] = {
    {" &Abort   " PATH_FIELD " ", ITEM_STRING, abort_path, nullptr},
    {" &Block   " PATH_FIELD " ", ITEM_STRING, block_path, nullptr},
    {" &Capture " PATH_FIELD " ", ITEM_STRING, capture_path, nullptr},
    {" &Help    " PATH_FIELD " ", ITEM_STRING, help_path, nullptr},
    {"", ITEM_SEPARATOR, nullptr, nullptr},
    {" &Task number default is **                                                ", ITEM_NUMBER,
     &task_number, nullptr},
    {" &Lastuse " PATH_FIELD " ", ITEM_STRING, lastus_path, nullptr},
    {" &Opus    " PATH_FIELD " ", ITEM_STRING, opus_dir, nullptr},
    {" &Prm     " PATH_FIELD " ", ITEM_STRING, prm_path, nullptr},
    {" &Status  " PATH_FIELD " ", ITEM_STRING, status_dir, nullptr},
};

// Entry 4 is the separator's, which keeps the task number text at index 5, beside its row.
const char* const files_descriptions[] = {
    "Where the ABORT file is located.",
    "Where the BLOCK (trashcan) file of unwanted callers is located.",
    "Where the activity and conversation capture file is located.",
    "Where the main help file is located.",
    nullptr,
    "What the default task number Tamrik is operating under.",
    "Where LASTUS##.DAT file(s) are located.",
    "Where the main Opus (opus.exe, etc.) files are located.",
    "Where the compiled Opus PRM file is located.",
    "The Opus status subdirectory, where ACTIVE, etc, is written.",
};

// Row 0 keeps the name in cells 1 to 8 and the version placeholder in cells 11 to 15,
// which show_version overwrites. Row 1 shows the build date from its "*" cell on.
MenuItem about_items[] = {
    {" ~Tamsetup V0.000~ the settings editor of Tamrik            ", ITEM_PLAIN, nullptr, nullptr},
    {ABOUT_BUILD_ROW, ITEM_STRING, build_date.text, nullptr},
};

// Run for version_warning 1, before the main menu opens. Tildes take no cell, so a row with markup
// is longer in bytes than on the screen: the TAMRK.INF row has 58 bytes for its 54 cells. Count
// visible cells when changing a text.
MenuItem old_file_items[] = {
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
    {" This version of ~TAMRK.INF~ is less than ~2.600~.        ", ITEM_PLAIN, nullptr, nullptr},
    {" It can't be converted, and all information it con-   ", ITEM_PLAIN, nullptr, nullptr},
    {" tains will be ~abandoned~. It is strongly advised that ", ITEM_PLAIN, nullptr, nullptr},
    {" you ~Exit Tamsetup~, run the older version of Tamrik,  ", ITEM_PLAIN, nullptr, nullptr},
    {" copy down any important information you may have     ", ITEM_PLAIN, nullptr, nullptr},
    {" forgotten, and then restart Tamsetup.                ", ITEM_PLAIN, nullptr, nullptr},
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue.                           ", ITEM_PLAIN, nullptr, nullptr},
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
};

// Run for version_warning 2. Highlighted phrases that run over a row's end are closed there and
// opened again on the next row, as with "chat enable" and "times", so the tildes are paired within
// each row.
MenuItem ring_reset_items[] = {
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
    {" This version of ~TAMRK.INF~ is less than ~3.030~.        ", ITEM_PLAIN, nullptr, nullptr},
    {" All of it can be converted ~except the chat enable~    ", ITEM_PLAIN, nullptr, nullptr},
    {" ~times~. As a consequence the times will be abondoned  ", ITEM_PLAIN, nullptr, nullptr},
    {" and defaults used for allowable caller paging.       ", ITEM_PLAIN, nullptr, nullptr},
    {" It is strongly advised that you go into the ~Ring~     ", ITEM_PLAIN, nullptr, nullptr},
    {" ~schedule~ menu and change the allowable page times.   ", ITEM_PLAIN, nullptr, nullptr},
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue.                           ", ITEM_PLAIN, nullptr, nullptr},
    {BLANKS_54, ITEM_PLAIN, nullptr, nullptr},
};

} // namespace

// A width of 0 is computed from row 0 at the first opening; height is the number of rows.
#define ROWS(items) int16_t(std::size(items))

// The height follows the item table, so an added row needs no change here, though its description
// does. Designated initializers must keep the order in which Window declares its members.
Window main_menu = {.left = 30,
                    .top = 7,
                    .height = ROWS(main_menu_items),
                    .kind = KIND_MENU,
                    .draw_hook = redraw_window,
                    .items = main_menu_items,
                    .help_topic = "options",
                    .descriptions = main_menu_descriptions};
// The rows here edit menu colors, and like main_menu this record has redraw_window as its draw
// hook, which chat_colors_menu does without.
Window menu_colors_menu = {.left = 29,
                           .top = 6,
                           .height = ROWS(menu_colors_items),
                           .kind = KIND_MENU,
                           .draw_hook = redraw_window,
                           .items = menu_colors_items,
                           .help_topic = "tmcolors",
                           .descriptions = menu_colors_descriptions};
Window chat_colors_menu = {.left = 31,
                           .top = 6,
                           .height = ROWS(chat_colors_items),
                           .kind = KIND_MENU,
                           .items = chat_colors_items,
                           .help_topic = "tpcolors",
                           .descriptions = chat_colors_descriptions};
// Without this draw hook the menu would show the fixed words of session_items, such as "manual",
// whatever the switches are set to.
Window session_menu = {.left = 28,
                       .top = 6,
                       .height = ROWS(session_items),
                       .kind = KIND_MENU,
                       .draw_hook = show_session_values,
                       .items = session_items,
                       .help_topic = "user_misc",
                       .descriptions = session_descriptions};
// The 74 cells of a row start at column 3 and end at column 76, so there is little room to widen a
// label or move the window to the right.
Window files_menu = {.left = 3,
                     .top = 8,
                     .height = ROWS(files_items),
                     .kind = KIND_MENU,
                     .items = files_items,
                     .help_topic = "tamrk_files",
                     .descriptions = files_descriptions};
// A message window closes on any key, F1 included, so its help topic is never looked up.
Window about_box = {.left = 11,
                    .top = 16,
                    .height = ROWS(about_items),
                    .kind = KIND_MESSAGE,
                    .draw_hook = show_version,
                    .items = about_items,
                    .help_topic = "about"};
// With 54 cells from column 13, the text ends at column 66 and leaves 13 columns on either side of
// an 80-column screen.
Window old_file_warning = {.left = 13,
                           .top = 7,
                           .height = ROWS(old_file_items),
                           .kind = KIND_MESSAGE,
                           .items = old_file_items};
// Has the same place and size as old_file_warning; show_version_warning runs at most one of the
// two per call.
Window ring_reset_warning = {.left = 13,
                             .top = 7,
                             .height = ROWS(ring_reset_items),
                             .kind = KIND_MESSAGE,
                             .items = ring_reset_items};

namespace {
// Defined below the windows so that they are initialized first, and filled before main runs, while
// the widths are still 0. A window added to the tree must be listed here too, or
// reset_menu_tree_state leaves it as it was last used.
const StartRecords MENU_TREE_WINDOWS =
    start_records({&main_menu, &menu_colors_menu, &chat_colors_menu, &session_menu, &files_menu,
                   &about_box, &old_file_warning, &ring_reset_warning});
} // namespace

// Puts back what running the menus changed in the records, such as the current row and the
// computed width, so that row 0 is measured again at the next opening.
void reset_menu_tree_state() {
    reset_windows(MENU_TREE_WINDOWS);
}

// Has to run after the rows are drawn, since it writes over the placeholder on the screen and
// leaves the text in about_items alone.
int16_t show_version(Window* w) {
    // The offset counts visible cells: a blank, the eight letters of the name, a blank and the "V"
    // fill cells 0 to 10. The minor number is padded to three digits, so 3 and 32 give "3.032",
    // which covers the five cells of "0.000" exactly; a longer version would run into the text
    // after it.
    print_at(int16_t(w->left + 11), w->top, int16_t(highlight_color), "%d.%03d",
             PROGRAM_VERSION_MAJOR, PROGRAM_VERSION_MINOR);
    // Handing back the current row leaves the selection where it was, as quit_and_save does when
    // it returns.
    return w->current;
}
