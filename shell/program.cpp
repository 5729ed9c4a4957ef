#include "shell/program.h"

#include "shell/display.h"
#include "ui/terminal/terminal.h"

int tamsetup_main(int, char**) {
    init_display();
    terminal->restore();
    return 0;
}

int16_t quit_and_save(Window*) { return 0; }
