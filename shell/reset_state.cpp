// The one list of the rooms' resets, for the fuzz target and the tests that run the program
// more than once in a process. What each reset puts back is the owning file's business.
#include "shell/reset_state.h"

#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "input/idle_wait.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/screen_blanker.h"
#include "menus/menu_select.h"
#include "menus/run_window.h"
#include "safekeeping/safe_write.h"
#include "safekeeping/save_lock.h"
#include "screen/screen.h"
#include "settings/compare_and_swap.h"
#include "settings/config_record.h"
#include "settings/file_status.h"
#include "settings/record_merge.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/changed_on_disk.h"
#include "shell/changes_window.h"
#include "shell/disk_watch.h"
#include "shell/display.h"
#include "shell/file_warnings.h"
#include "shell/lock_wait_notice.h"
#include "shell/main_screen.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "ui/line_editor.h"
#include "ui/window.h"

// Calls the rooms' resets one after another, with no arguments and no result to check, so a room
// missing from the list would carry its globals into the next run in the same process. It belongs
// between runs, since it puts back window records that a running menu still uses.
void reset_all_state() {
    reset_screen_state();
    reset_window_state();
    reset_line_editor_state();
    reset_working_vars_state();
    reset_config_record_state();
    reset_file_status_state();
    reset_settings_file_state();
    reset_safe_write_state();
    reset_idle_wait_state();
    reset_keyboard_state();
    reset_mouse_state();
    reset_screen_blanker_state();
    reset_menu_select_state();
    reset_run_window_state();
    reset_help_viewer_state();
    // A run that ends through quit_and_save throws past the menu loops and closes no window, so
    // these records can still stand as they were in mid-use.
    reset_menu_tree_state();
    reset_editor_windows_state();
    reset_display_state();
    reset_main_screen_state();
    // A failed save sets the box's height to its row count, at most 7, and this brings it back to
    // 4. The copy of the user's screen stays allocated, and the next tamsetup_main fills the same
    // buffer again.
    reset_program_state();
    reset_file_warnings_state();
    reset_save_lock_state();
    reset_lock_wait_notice_state();
    reset_compare_and_swap_state();
    reset_record_merge_state();
    reset_changed_on_disk_state();
    reset_changes_window_state();
    reset_disk_watch_state();
}
