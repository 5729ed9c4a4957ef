// The static tree of windows that starts at the main menu.
#pragma once
#include "ui/window.h"

extern Window main_menu;
extern Window menu_colors_menu;
extern Window chat_colors_menu;
extern Window session_menu;
extern Window files_menu;
extern Window about_box;
extern Window old_file_warning;
extern Window ring_reset_warning;
// The tree's window records as at start-up.
void reset_menu_tree_state();

// The program's version, shown by the about box as 3.032 (the settings file's 3032).
constexpr int PROGRAM_VERSION_MAJOR = 3;
constexpr int PROGRAM_VERSION_MINOR = 32;

// The about box's draw hook: writes the version over its placeholder.
int16_t show_version(Window* w);
