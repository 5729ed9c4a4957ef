// Every window the program opens holds its items inside its frame: each row's text takes
// no more cells than the window is wide, so that no row runs over the right frame.
#include "editors/editor_windows.h"
#include "editors/session_control.h"
#include "help/help_viewer.h"
#include "menus/run_window.h"
#include "settings/working_vars.h"
#include "shell/changed_on_disk.h"
#include "shell/file_warnings.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "toolkit_support.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::vector<std::pair<const char*, Window*>> WINDOWS = {
    {"main_menu", &main_menu},
    {"menu_colors_menu", &menu_colors_menu},
    {"chat_colors_menu", &chat_colors_menu},
    {"session_menu", &session_menu},
    {"files_menu", &files_menu},
    {"about_box", &about_box},
    {"old_file_warning", &old_file_warning},
    {"ring_reset_warning", &ring_reset_warning},
    {"load_warning_box", &load_warning_box},
    {"overwrite_pick", &overwrite_pick},
    {"changed_on_disk_box", &changed_on_disk_box},
    {"changed_on_disk_pick", &changed_on_disk_pick},
    {"save_failed_box", &save_failed_box},
    {"not_implemented_box", &not_implemented_box},
    {"ring_window", &ring_window},
    {"alarm_pick", &alarm_pick},
    {"color_grid", &color_grid},
    {"menu_preview", &menu_preview},
    {"chat_preview", &chat_preview},
    {"help_window", &help_window},
    {"help_not_loaded_box", &help_not_loaded_box},
    {"help_missing_box", &help_missing_box},
};

// The width the window opens with: its own, or the cells of its first row's text.
int opened_width(const Window& w) {
    if (w.width == 0 && w.items && w.height > 0) return item_text_cells(w.items[0].text);
    return w.width;
}

TEST(WindowFit, EveryRowOfEveryWindowFitsItsFrame) {
    int rows = 0;
    for (const auto& [name, window] : WINDOWS) {
        if (!window->items) continue;
        const int width = opened_width(*window);
        for (int i = 0; i < window->height; ++i) {
            const MenuItem& item = window->items[i];
            if (!item.text || item.type == ITEM_SEPARATOR) continue;
            EXPECT_LE(item_text_cells(item.text), width)
                << name << " row " << i << ": \"" << item.text << "\"";
            ++rows;
        }
    }
    EXPECT_GT(rows, 40); // the menus' rows at least were walked
}

// The pick that asks once more has a width of its own rows: each as wide as the first.
TEST(WindowFit, TheQuestionBeforeWritingOverAFileHasRowsOfOneWidth) {
    ASSERT_GT(overwrite_pick.height, 1);
    const int width = opened_width(overwrite_pick);
    for (int i = 0; i < overwrite_pick.height; ++i)
        EXPECT_EQ(item_text_cells(overwrite_pick.items[i].text), width) << i;
}

// The value words Session control writes over its rows, in every state of the switches,
// leave the right frame standing.
class SessionValuesFit : public ToolkitTest {};

TEST_F(SessionValuesFit, EveryValueWordStaysInsideTheFrame) {
    Window w = session_menu;
    w.is_open = 0;
    ASSERT_NE(open_window(&w), 0);
    draw_items(&w);
    const int right = w.left + w.width;
    for (const uint16_t flags : {uint16_t(0), uint16_t(0x77), uint16_t(0x05), uint16_t(0x72)}) {
        session_flags = flags;
        show_session_values(&w);
        for (int row = w.top; row < w.top + 6; ++row)
            EXPECT_EQ(screen_buffer[(row * SCREEN_COLS + right) * 2], 179)
                << "row " << row << " with switches " << flags;
    }
    close_window(&w);
}

} // namespace
