/*
 * Defines default-initialized window records with external linkage; show_version returns the
 * passed window's current row unchanged.
 */
#include "editors/menu_tree.h"

Window main_menu;
Window menu_colors_menu;
Window chat_colors_menu;
Window session_menu;
Window files_menu;
Window about_box;
Window old_file_warning;
Window ring_reset_warning;

int16_t show_version(Window* w) {
    return w->current;
}
