// Every row the select bar can reach in the menu tree leads somewhere: a submenu, an
// action, an edit field, or out of the window. None of them shows "Function Not
// Implemented", and each editor row calls its editor.
#include "editors/color_editors.h"
#include "editors/ring_schedule.h"
#include "editors/session_control.h"
#include "shell/menu_tree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool selectable(const MenuItem& item) {
    return item.text && item.text[0] == ' ';
}

void walk(Window* w, std::set<Window*>& seen) {
    if (!w || !seen.insert(w).second) return;
    if (w->kind == KIND_MESSAGE) return; // closes on any key; its rows are never chosen
    ASSERT_NE(w->items, nullptr);
    for (int i = 0; i < w->height; ++i) {
        const MenuItem& item = w->items[i];
        if (!selectable(item)) continue;
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " \"" + item.text + "\"");
        switch (item.type) {
        case ITEM_EXIT:
            break;
        case ITEM_STRING:
        case ITEM_NUMBER:
            EXPECT_NE(item.data, nullptr);
            break;
        case ITEM_ACTION:
            EXPECT_NE(item.action, nullptr);
            break;
        case ITEM_PLAIN:
            // Only a pick list may have rows that lead nowhere: choosing one ends the list.
            if (w->kind != KIND_PICK) {
                EXPECT_NE(item.data, nullptr);
            }
            walk(static_cast<Window*>(item.data), seen);
            break;
        default:
            ADD_FAILURE() << "unexpected type " << item.type;
        }
    }
}

TEST(MenuTree, EveryReachableRowLeadsSomewhere) {
    std::set<Window*> seen;
    walk(&main_menu, seen);
    EXPECT_TRUE(seen.count(&menu_colors_menu));
    EXPECT_TRUE(seen.count(&chat_colors_menu));
    EXPECT_TRUE(seen.count(&session_menu));
    EXPECT_TRUE(seen.count(&files_menu));
    EXPECT_TRUE(seen.count(&about_box));
}

TEST(MenuTree, EditorRowsCallTheirEditors) {
    EXPECT_EQ(main_menu.items[3].action, &edit_ring_schedule);
    for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(menu_colors_menu.items[i].action, &edit_menu_color);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(chat_colors_menu.items[i].action, &edit_chat_color);
    const ItemAction switches[] = {toggle_time_adjust, toggle_update_user, toggle_caller_ring,
                                   toggle_verify_quit, toggle_mouse,       toggle_shell_swap};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(session_menu.items[i].action, switches[i]) << i;
    EXPECT_EQ(session_menu.draw_hook, &show_session_values);
}

} // namespace
