// Context help from the program's own help file.
#pragma once
#include "ui/window.h"
#include <cstdint>
#include <cstdio>

extern FILE* help_file;
extern Window help_window;
extern Window help_not_loaded_box;
extern Window help_missing_box;

void open_help_file(const char* name);
void show_help(const char* topic, int16_t index);
