#include "help/help_viewer.h"

FILE* help_file;
Window help_window;
Window help_not_loaded_box;
Window help_missing_box;

void open_help_file(const char*) {}
void show_help(const char*, int16_t) {}
