#include "shell/main_screen.h"

int32_t clock_next_update;

void run_main_screen() {}
void show_clock() {}
int64_t clock_due() { return -1; }
void show_version_warning(int) {}
