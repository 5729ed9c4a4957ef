// The exact texts of the menu tree that the sysop reads: every row and every description
// line, blank for blank, as the menus, the version warnings and the small message boxes
// show them. Code page 437: "\xAF" is », "\xBF\xC0\xD9\xDA\xB4\xC3\xC4" are the box pieces.
#include "help/help_viewer.h"
#include "menus/run_window.h"
#include "shell/menu_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null pointer means different things in the two lists. In rows it leaves the text unchecked,
// while in descriptions it demands that the window's own entry be null. Separators are therefore
// written as "" in rows and as nullptr in descriptions.
struct TextsCase {
    const char* name;
    const Window* w;
    std::vector<const char*> rows;         // nullptr: a row not pinned here
    std::vector<const char*> descriptions; // empty: the window has none
};

// The table keeps raw pointers into this string, so it has to outlive every use of the table. A
// local string inside cases() would leave those pointers dangling after the return.
const std::string blanks54(54, ' ');

// Builds the table afresh on each call. Each list has one entry per row of its window, in row
// order, so a row inserted into a menu shifts the entries after it and needs its own place here,
// even if only as nullptr. The message windows have an empty description list.
std::vector<TextsCase> cases() {
    return {
        {"main_menu",
         &main_menu,
         {nullptr, nullptr, nullptr, nullptr, nullptr, "", nullptr, nullptr, "", nullptr},
         {"Change border, normal, highlighted, select bar text.", "Change ~local~ chat colors.",
          "Enable mouse, auto user time and lastuser adjust, etc.",
          "Set times when callers can poll with and without sound.",
          "Change files and/or paths used by Tamrik.", nullptr,
          "Quit Tamsetup and ~save all your changes~.",
          "Exit Tamsetup ~without writing~ any changes to the .INF file.", nullptr,
          "Check version and compile date."}},
        {"menu_colors_menu",
         &menu_colors_menu,
         {" &Border character   \xAF", " &Normal text        \xAF", " &Highlighted text   \xAF", "",
          " &Select bar text on \xAF", " S&elect bar text off\xAF"},
         {"Change the colors of characters \xBF, \xC0, \xD9, \xDA, \xB4, \xC3, and \xC4",
          "Change the colors of non-selection text in the menu.",
          "Change the colors of the selection characters.", nullptr,
          "Change text color when the select bar is over it.",
          "Change text color when it is selected."}},
        {"chat_colors_menu",
         &chat_colors_menu,
         {" &Sysop window text  \xAF", " &Caller window text \xAF", "", " &Label text         \xAF",
          " &Information text   \xAF", " &Multitasker text   \xAF"},
         {"Forground and background of sysop window.",
          "Forground and background of caller window(s).", nullptr,
          "Text labeling info such as baud rate, etc.",
          "Information displayed on information bars.",
          "Text that shows what multitasker you're running under."}},
        {"session_menu",
         &session_menu,
         {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", nullptr, nullptr},
         {"Determines if chat time added back automatically to caller on exit.",
          "Determines if LASTUSER file is written automatically on exit.",
          "Global caller block. Overides any settings in &Ring schedule.",
          "Determines if ALT Q in Tamrik exits without asking.",
          "Enable or disable use of the mouse.",
          "Enable or disable swap of program out of main memory during shell.", nullptr,
          "Set time, in seconds, multiline server scans status dir for callers.",
          "Set time, in minutes, that Tamrik will blank screen after inactivity."}},
        {"files_menu",
         &files_menu,
         {nullptr, nullptr, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr},
         {"Where the ABORT file is located.",
          "Where the BLOCK (trashcan) file of unwanted callers is located.",
          "Where the activity and conversation capture file is located.",
          "Where the main help file is located.", nullptr,
          "What the default task number Tamrik is operating under.",
          "Where LASTUS##.DAT file(s) are located.",
          "Where the main Opus (opus.exe, etc.) files are located.",
          "Where the compiled Opus PRM file is located.",
          "The Opus status subdirectory, where ACTIVE, etc, is written."}},
        {"old_file_warning",
         &old_file_warning,
         {blanks54.c_str(), " This version of ~TAMRK.INF~ is less than ~2.600~.        ",
          " It can't be converted, and all information it con-   ",
          " tains will be ~abandoned~. It is strongly advised that ",
          " you ~Exit Tamsetup~, run the older version of Tamrik,  ",
          " copy down any important information you may have     ",
          " forgotten, and then restart Tamsetup.                ", blanks54.c_str(),
          " Press any key to continue.                           ", blanks54.c_str()},
         {}},
        {"ring_reset_warning",
         &ring_reset_warning,
         {blanks54.c_str(), " This version of ~TAMRK.INF~ is less than ~3.030~.        ",
          " All of it can be converted ~except the chat enable~    ",
          " ~times~. As a consequence the times will be abondoned  ",
          " and defaults used for allowable caller paging.       ",
          " It is strongly advised that you go into the ~Ring~     ",
          " ~schedule~ menu and change the allowable page times.   ", blanks54.c_str(),
          " Press any key to continue.                           ", blanks54.c_str()},
         {}},
        {"not_implemented_box",
         &not_implemented_box,
         {"   ~Function Not Implemented~   ", " Press any key to continue... "},
         {}},
        {"help_not_loaded_box",
         &help_not_loaded_box,
         {"   ~Help has not been loaded.~  ", " Press any key to continue... "},
         {}},
        {"help_missing_box",
         &help_missing_box,
         {"   ~Help is not available on~   ", "          ~this item.~          ",
          " Press any key to continue... "},
         {}},
    };
}

// Compares whole strings, so padding blanks, markup and code page bytes all count. A changed blank
// in a warning fails just like a changed word.
TEST(MenuTreeTexts, RowsAndDescriptionsAsTabled) {
    for (const TextsCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Window& w = *c.w;
        // Checked before the loop because rows is indexed by the window's height. As an ASSERT it
        // ends the whole test, so windows later in the table are not reached after a mismatch.
        ASSERT_EQ(int(c.rows.size()), w.height);
        for (int i = 0; i < w.height; ++i) {
            SCOPED_TRACE(i);
            // Null entries are skipped, but "" is not: it is a valid pointer, and it pins a
            // separator's text to be empty.
            if (c.rows[i]) {
                // With a std::string on one side the comparison is by content. Two bare char
                // pointers would be compared by address.
                EXPECT_EQ(std::string(w.items[i].text), c.rows[i]);
            }
        }
        // An empty list stands for a window without descriptions, whose array pointer itself must
        // be null. The next window follows at once, as there is nothing to index.
        if (c.descriptions.empty()) {
            EXPECT_EQ(w.descriptions, nullptr);
            continue;
        }
        // From here on the array is read by row, so a missing array must stop the test first.
        ASSERT_NE(w.descriptions, nullptr);
        // The record carries no length for its descriptions; the window's height is the only
        // bound. The table must therefore cover exactly that many entries, 10 for main_menu with
        // its two separators counted.
        ASSERT_EQ(int(c.descriptions.size()), w.height);
        for (int i = 0; i < w.height; ++i) {
            SCOPED_TRACE(i);
            // Rows without a description hold a null pointer, not an empty string, and the two are
            // told apart here. In session_menu this is index 6, between the switches and the two
            // number fields.
            if (!c.descriptions[i]) {
                EXPECT_EQ(w.descriptions[i], nullptr);
            } else {
                EXPECT_STREQ(w.descriptions[i], c.descriptions[i]);
            }
        }
    }
}

} // namespace
