// The Session control submenu as the sysop runs it: hot keys choose the switches, and
// the values show in the menu as soon as its loop goes on.
#include "editors/session_control.h"
#include "menus/run_window.h"
#include "settings/working_vars.h"
#include "shell/menu_tree.h"
#include "terminal/key_codes.h"
#include "test_support.h"
#include "ui/window.h"

#include <string>
#include <vector>

namespace {

// The keys are typed in order from the given flags; an empty string checks what the menu draws
// before any key arrives.
struct MenuCase {
    const char* name;
    uint16_t flags;
    const char* keys;
    uint16_t after;
    const char* values[6];
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionMenu : public HeadlessTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SessionMenu, ShowsEachSwitchAfterItsLabel) {
    const MenuCase& c = GetParam();
    top_window = &main_menu; // Esc leaves the submenu
    session_flags = c.flags;
    term.type(c.keys);
    // The exception is the expected way out: the loop asks for another key when the script has run
    // dry. By then it has handled the last key and redrawn, so the screen can be checked.
    EXPECT_THROW(run_window(&session_menu), ScriptEnded);
    EXPECT_EQ(session_flags, c.after);
    // The label " Time adjust : " is 15 characters long, so the values start right behind it.
    const int col = session_menu.left + 15;
    for (int row = 0; row < 6; ++row) {
        const std::string value = c.values[row];
        EXPECT_EQ(screen_text(col, session_menu.top + row, int(value.size())), value)
            << "row " << row;
    }
    EXPECT_EQ(screen_text(session_menu.left, session_menu.top, 15), " Time adjust : ");
}

// With "cvs" the flags 0x0100 gain 0x04, 0x10 and 0x40 to make 0x0154. With "tu" the first key
// sets 0x03 and the second clears 0x01, leaving 0x02.
INSTANTIATE_TEST_SUITE_P(
    Keys, SessionMenu,
    ::testing::Values(
        MenuCase{"nothing_set", 0, "", 0, {"manual", "manual", "open   ", "yes", "no ", "no "}},
        MenuCase{
            "time_adjust_on", 0, "t", 0x03, {"auto  ", "auto  ", "open   ", "yes", "no ", "no "}},
        MenuCase{"time_adjust_off_again",
                 0,
                 "tt",
                 0x01,
                 {"manual", "auto  ", "open   ", "yes", "no ", "no "}},
        MenuCase{"update_off_under_time",
                 0,
                 "tu",
                 0x02,
                 {"auto  ", "manual", "open   ", "yes", "no ", "no "}},
        MenuCase{"ring_verify_swap",
                 0x0100,
                 "cvs",
                 0x0154,
                 {"manual", "manual", "blocked", "no ", "no ", "yes"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
