// The menu tree as data: every window's geometry, kind, hooks and topics, every row's text
// length in characters and cells, and the rules the window toolkit relies on.
#include "editors/build_date.h"
#include "editors/color_editors.h"
#include "editors/ring_schedule.h"
#include "editors/session_control.h"
#include "menus/run_window.h"
#include "settings/working_vars.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "test_support.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts the screen cells a stored row takes. The markup characters ~ and & are part of the text
// but draw nothing, so " &Abort" has 7 characters and 6 cells.
int cells_of(const char* text) {
    int cells = 0;
    for (const char* p = text; *p; ++p)
        if (*p != '~' && *p != '&') ++cells;
    return cells;
}

// One expected window record. The width here is in cells, and it is compared with the row texts
// rather than with the record, whose own width stays 0 until the window is opened. The chars
// entries count markup as well, so they may exceed the width: main_menu rows hold 20 characters
// for 19 cells because of one &.
struct WindowCase {
    const char* name;
    Window* w;
    int left, top, width, height, kind;
    DrawHook hook;
    const char* topic;
    bool descriptions;
    // Stored length of each row's text; separators are 0.
    std::vector<int> chars;
};

// Both tree-wide geometry tests and the rules test walk this table, so a new window needs only one
// entry here to get all three. An entry in chars stands for the row at the same index, and its
// count must match the window's height.
std::vector<WindowCase> tree_windows() {
    return {
        {"main_menu",
         &main_menu,
         30,
         7,
         19,
         10,
         KIND_MENU,
         redraw_window,
         "options",
         true,
         {20, 20, 20, 20, 20, 0, 20, 20, 0, 20}},
        {"menu_colors_menu",
         &menu_colors_menu,
         29,
         6,
         21,
         6,
         KIND_MENU,
         redraw_window,
         "tmcolors",
         true,
         {22, 22, 22, 0, 22, 22}},
        {"chat_colors_menu",
         &chat_colors_menu,
         31,
         6,
         21,
         6,
         KIND_MENU,
         nullptr,
         "tpcolors",
         true,
         {22, 22, 0, 22, 22, 22}},
        {"session_menu",
         &session_menu,
         28,
         6,
         22,
         9,
         KIND_MENU,
         show_session_values,
         "user_misc",
         true,
         {23, 23, 23, 23, 23, 23, 0, 23, 23}},
        {"files_menu",
         &files_menu,
         3,
         8,
         74,
         10,
         KIND_MENU,
         nullptr,
         "tamrk_files",
         true,
         {75, 75, 75, 75, 0, 75, 75, 75, 75, 75}},
        {"about_box",
         &about_box,
         11,
         16,
         58,
         2,
         KIND_MESSAGE,
         show_version,
         "about",
         false,
         {60, 58}},
        {"old_file_warning",
         &old_file_warning,
         13,
         7,
         54,
         10,
         KIND_MESSAGE,
         nullptr,
         nullptr,
         false,
         {54, 58, 54, 56, 56, 54, 54, 54, 54, 54}},
        {"ring_reset_warning",
         &ring_reset_warning,
         13,
         7,
         54,
         10,
         KIND_MESSAGE,
         nullptr,
         nullptr,
         false,
         {54, 58, 56, 56, 54, 56, 56, 54, 54, 54}},
    };
}

// Expects the records as they stand before any opening: closed, first row current, nothing chosen
// and no screen cells saved. A window left open or already measured by earlier code would fail
// here.
TEST(MenuTree, WindowRecordsAsTabled) {
    for (const WindowCase& c : tree_windows()) {
        SCOPED_TRACE(c.name);
        const Window& w = *c.w;
        EXPECT_EQ(w.left, c.left);
        EXPECT_EQ(w.top, c.top);
        // The record is compared with 0, not with the tabled width, because the toolkit measures
        // the rows only when it opens the window.
        EXPECT_EQ(w.width, 0) << "computed at the first opening";
        EXPECT_EQ(w.height, c.height);
        EXPECT_EQ(w.current, 0);
        EXPECT_EQ(w.chosen, 0);
        EXPECT_EQ(w.kind, c.kind);
        EXPECT_EQ(w.is_open, 0);
        EXPECT_EQ(w.draw_hook, c.hook);
        EXPECT_EQ(w.saved_cells, nullptr);
        ASSERT_NE(w.items, nullptr);
        if (c.topic)
            EXPECT_STREQ(w.help_topic, c.topic);
        else
            EXPECT_EQ(w.help_topic, nullptr);
        // Only the presence of the description array is compared here. For main_menu both sides
        // are true, for about_box both are false.
        EXPECT_EQ(w.descriptions != nullptr, c.descriptions);
    }
}

TEST(MenuTree, EveryRowHasItsLengthAndTheWindowsWidthInCells) {
    for (const WindowCase& c : tree_windows()) {
        SCOPED_TRACE(c.name);
        // The loop below indexes chars up to the window's height, so a table of another length
        // must stop the test before it reads past the end.
        ASSERT_EQ(int(c.chars.size()), c.w->height);
        for (int i = 0; i < c.w->height; ++i) {
            const MenuItem& item = c.w->items[i];
            SCOPED_TRACE(i);
            // The length is in bytes with markup counted. The closing \xAF of a colour row is one
            // byte, so " &Border character   \xAF" gives 22: 21 cells and one &.
            EXPECT_EQ(int(std::strlen(item.text)), c.chars[i]) << '"' << item.text << '"';
            if (item.type == ITEM_SEPARATOR) {
                EXPECT_STREQ(item.text, "");
                // Descriptions run parallel to the rows by index, so a separator still takes up a
                // slot, and that slot must hold a null pointer.
                if (c.w->descriptions) {
                    EXPECT_EQ(c.w->descriptions[i], nullptr);
                }
            } else {
                // Rows are padded with blanks to exactly the window's width. In old_file_warning
                // the second row has 58 characters, and its four tildes bring it down to the
                // common 54 cells.
                EXPECT_EQ(cells_of(item.text), c.width) << '"' << item.text << '"';
            }
        }
    }
}

// Checks the conventions that hold between rows, not single values: room on the screen,
// well-formed markup, one field per input row, distinct hot keys and the placing of separators.
TEST(MenuTree, RowsKeepTheToolkitsRules) {
    for (const WindowCase& c : tree_windows()) {
        SCOPED_TRACE(c.name);
        const Window& w = *c.w;
        // On the screen with frame and shadow.
        EXPECT_GE(w.left, 1);
        EXPECT_GE(w.top, 1);
        // Text fills the columns from left to left + width - 1 and the frame takes the next one,
        // so the sum names the column after the frame. The widest window, files_menu, gives 3 + 74
        // + 1 = 78, within the last column, 79.
        EXPECT_LE(w.left + c.width + 1, 79);
        EXPECT_LE(w.top + w.height + 1, 24);
        std::set<int> hot_keys;
        for (int i = 0; i < w.height; ++i) {
            const char* text = w.items[i].text;
            SCOPED_TRACE(i);
            const size_t n = std::strlen(text);
            // Separators have no text. Skipping them also keeps n - 1 below from wrapping round to
            // a huge index.
            if (n == 0) continue;
            // Markup acts on what follows it, so a row may not end in it. This also means that
            // amp[1] further down is a real character, not the terminator.
            EXPECT_NE(text[n - 1], '~');
            EXPECT_NE(text[n - 1], '&');
            int tildes = 0;
            for (const char* p = text; *p; ++p) tildes += *p == '~';
            // Tildes come in pairs around a highlighted stretch, as in ~TAMRK.INF~. An odd count
            // would leave a stretch without its end.
            EXPECT_EQ(tildes % 2, 0);
            const int16_t type = w.items[i].type;
            // Input rows mark their field with a run of asterisks. The test goes by row type, not
            // window kind, so the build date row of about_box is held to the same rule.
            if (type == ITEM_STRING || type == ITEM_NUMBER) {
                EXPECT_EQ(text[0], ' ');
                const char* star = std::strchr(text, '*');
                // The search calls below cannot take a null pointer, so a row without a field has
                // to end the test here.
                ASSERT_NE(star, nullptr);
                EXPECT_EQ(std::strpbrk(star, "~&"), nullptr) << "markup after the field";
                // The run's length is measured first and the search resumes behind it. For " &Poll
                // period : ** sec " the run is 2, and no further asterisk may follow.
                size_t run = std::strspn(star, "*");
                EXPECT_EQ(std::strchr(star + run, '*'), nullptr) << "one run of field cells";
            }
            if (c.kind == KIND_MENU) {
                const char* amp = std::strchr(text, '&');
                ASSERT_NE(amp, nullptr) << "every menu row has a hot key";
                // insert reports false when the key is already in the set. Keys are folded to
                // upper case, so b and B would clash. This is why menu_colors_menu has "S&elect
                // bar text off" with E: its neighbour already uses S.
                EXPECT_TRUE(hot_keys.insert(std::toupper(uint8_t(amp[1]))).second)
                    << "hot key " << amp[1] << " used twice";
            }
        }
        if (c.kind == KIND_MENU) {
            // A separator's first character is the terminator, not a blank, so these checks keep
            // separators off the first and last rows and, in the loop, from standing next to each
            // other.
            EXPECT_EQ(w.items[0].text[0], ' ');
            EXPECT_EQ(w.items[w.height - 1].text[0], ' ');
            for (int i = 1; i < w.height; ++i)
                EXPECT_FALSE(w.items[i].text[0] != ' ' && w.items[i - 1].text[0] != ' ');
        }
    }
}

// What one row leads to. The data pointer is the submenu's window or the variable being edited,
// and action is set just for rows that call a function. A null text means the wording is not
// compared in this test.
struct ItemCase {
    Window* w;
    int row;
    const char* text;
    int16_t type;
    const void* data;
    ItemAction action;
};

// Pointers are compared by identity, so a row wired to the wrong window, variable or function
// fails even if its text is right. Rows that are not tabled, such as separators and the middle
// colour rows, are not looked at here.
TEST(MenuTree, RowsLeadToTheirSubmenusActionsAndSettings) {
    const ItemCase cases[] = {
        {&main_menu, 0, " &Menu colors...    ", ITEM_PLAIN, &menu_colors_menu, nullptr},
        {&main_menu, 1, " &Chat colors...    ", ITEM_PLAIN, &chat_colors_menu, nullptr},
        {&main_menu, 2, " &Session control...", ITEM_PLAIN, &session_menu, nullptr},
        {&main_menu, 3, " &Ring schedule...  ", ITEM_ACTION, nullptr, edit_ring_schedule},
        {&main_menu, 4, " &Files...          ", ITEM_PLAIN, &files_menu, nullptr},
        {&main_menu, 6, " &Quit and save     ", ITEM_ACTION, nullptr, quit_and_save},
        {&main_menu, 7, " &Exit and abandon  ", ITEM_EXIT, nullptr, nullptr},
        {&main_menu, 9, " &About...          ", ITEM_PLAIN, &about_box, nullptr},
        {&menu_colors_menu, 0, " &Border character   \xAF", ITEM_ACTION, nullptr, edit_menu_color},
        {&menu_colors_menu, 5, " S&elect bar text off\xAF", ITEM_ACTION, nullptr, edit_menu_color},
        {&chat_colors_menu, 0, " &Sysop window text  \xAF", ITEM_ACTION, nullptr, edit_chat_color},
        {&chat_colors_menu, 5, " &Multitasker text   \xAF", ITEM_ACTION, nullptr, edit_chat_color},
        {&session_menu, 0, " &Time adjust : manual ", ITEM_ACTION, nullptr, toggle_time_adjust},
        {&session_menu, 1, " &Update user : manual ", ITEM_ACTION, nullptr, toggle_update_user},
        {&session_menu, 2, " &Caller ring : open   ", ITEM_ACTION, nullptr, toggle_caller_ring},
        {&session_menu, 3, " &Verify quit : yes    ", ITEM_ACTION, nullptr, toggle_verify_quit},
        {&session_menu, 4, " &Mouse used  : yes    ", ITEM_ACTION, nullptr, toggle_mouse},
        {&session_menu, 5, " &Shell swap  : no     ", ITEM_ACTION, nullptr, toggle_shell_swap},
        {&session_menu, 7, " &Poll period : ** sec ", ITEM_NUMBER, &poll_period, nullptr},
        {&session_menu, 8, " Screen &blank: ** min ", ITEM_NUMBER, &blank_minutes, nullptr},
        {&files_menu, 0, nullptr, ITEM_STRING, abort_path, nullptr},
        {&files_menu, 1, nullptr, ITEM_STRING, block_path, nullptr},
        {&files_menu, 2, nullptr, ITEM_STRING, capture_path, nullptr},
        {&files_menu, 3, nullptr, ITEM_STRING, help_path, nullptr},
        {&files_menu, 5, nullptr, ITEM_NUMBER, &task_number, nullptr},
        {&files_menu, 6, nullptr, ITEM_STRING, lastus_path, nullptr},
        {&files_menu, 7, nullptr, ITEM_STRING, opus_dir, nullptr},
        {&files_menu, 8, nullptr, ITEM_STRING, prm_path, nullptr},
        {&files_menu, 9, nullptr, ITEM_STRING, status_dir, nullptr},
    };
    for (const ItemCase& c : cases) {
        const MenuItem& item = c.w->items[c.row];
        SCOPED_TRACE(item.text);
        // The files_menu rows have no text in the table, since the test after this one builds
        // their long field rows piece by piece.
        if (c.text) {
            EXPECT_STREQ(item.text, c.text);
        }
        EXPECT_EQ(item.type, c.type);
        EXPECT_EQ(item.data, c.data);
        EXPECT_EQ(item.action, c.action);
    }
}

// Each path row is a 10-character label, 64 field cells and a closing blank, which makes the 75
// characters tabled for files_menu. Indexes 4 and 5 are null because they are the separator and
// the task number row.
TEST(MenuTree, PathRowsHaveTheirLabelAnd64FieldCells) {
    const char* labels[] = {" &Abort   ", " &Block   ", " &Capture ", " &Help    ", nullptr,
                            nullptr,      " &Lastuse ", " &Opus    ", " &Prm     ", " &Status  "};
    for (int i = 0; i < 10; ++i) {
        if (!labels[i]) continue;
        EXPECT_EQ(std::string(files_menu.items[i].text),
                  std::string(labels[i]) + std::string(64, '*') + " ");
    }
    // The task number has a field of just two cells, so the rest is padding: 27 characters and 48
    // blanks again make 75.
    EXPECT_EQ(std::string(files_menu.items[5].text),
              " &Task number default is **" + std::string(48, ' '));
}

// The stored version reads 0.000 and serves as placeholder digits; the real one appears only once
// the box is drawn. Markup is stripped first because it would shift the positions compared.
TEST(MenuTree, AboutBoxKeepsNameAndPlaceholderCells) {
    std::string row0;
    for (const char* p = about_box.items[0].text; *p; ++p)
        if (*p != '~' && *p != '&') row0 += *p;
    EXPECT_EQ(row0.substr(0, 17), " Tamsetup V0.000 ");
    EXPECT_EQ(row0.back(), ' ');
    EXPECT_EQ(about_box.items[1].type, ITEM_STRING);
    // The row must point at the buffer itself, not at equal text elsewhere, as the field shows
    // whatever the pointer leads to.
    EXPECT_EQ(about_box.items[1].data, build_date.text);
    const std::string row1 = about_box.items[1].text;
    const size_t star = row1.find('*');
    // The substr calls below count back from the asterisk, which needs a position that was really
    // found.
    ASSERT_NE(star, std::string::npos);
    EXPECT_EQ(row1.substr(star - 4, 4), " on ");
    EXPECT_EQ(row1.substr(0, 12), " Built with ");
    // A date such as "Dec 02 2026" takes 11 cells, counted from the first asterisk to the end of
    // the row.
    EXPECT_GE(row1.size() - star, 11u) << "the date fits in the row";
}

// The compiler's date pads a day below 10 with a blank, so "Dec  2 2026" must become "Dec 02
// 2026", while a two-digit day passes through unchanged.
TEST(BuildDate, SingleDigitDayGetsALeadingZero) {
    const struct {
        const char* compiler;
        const char* shown;
    } cases[] = {
        {"Oct 28 1992", "Oct 28 1992"},
        {"Dec  2 2026", "Dec 02 2026"},
        {"Jan  1 2000", "Jan 01 2000"},
    };
    for (const auto& c : cases) EXPECT_STREQ(make_build_date(c.compiler).text, c.shown);
    // build_date holds the day of the actual build, so only its shape can be tested: 11
    // characters, with blanks at 3 and 6 around the day. Index 4 is the tens digit, which would be
    // a blank on days 1 to 9 without the replacement.
    EXPECT_EQ(std::strlen(build_date.text), 11u);
    EXPECT_EQ(build_date.text[3], ' ');
    EXPECT_EQ(build_date.text[6], ' ');
    EXPECT_TRUE(std::isdigit(uint8_t(build_date.text[4])));
}

class AboutBox : public HeadlessTest {};

// Opens the box through the real menu. The script holds one key, so the box finds no further input
// and the terminal throws ScriptEnded out of run_window, leaving both windows open for inspection.
TEST_F(AboutBox, ShowsTheVersionAndTheBuildDate) {
    term.type("a"); // About... in the main menu; the box then waits for a key
    try {
        run_window(&main_menu);
        FAIL() << "the main menu returned";
    } catch (const ScriptEnded&) {
    }
    ASSERT_EQ(about_box.is_open, 1);
    // The opening has now measured the rows, so the width is no longer 0.
    EXPECT_EQ(about_box.width, 58);
    EXPECT_EQ(screen_text(11, 16, 17), " Tamsetup V3.032 ");
    // The box text starts at column 11 and the first digit of the version is character 11 of the
    // row, so 3.032 covers columns 22 to 26. The V at column 21 is not part of the check.
    for (int col = 22; col <= 26; ++col) EXPECT_EQ(cell_attr(col, 16), highlight_color);
    const std::string row1 = screen_text(11, 17, 58);
    EXPECT_NE(row1.find(std::string(" on ") + build_date.text), std::string::npos) << row1;
    // The exception skipped the normal closing, so it is done here, the box on top before the menu
    // beneath it.
    close_window(&about_box);
    close_window(&main_menu);
}

} // namespace
