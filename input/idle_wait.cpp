#include "input/idle_wait.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "shell/display.h"

int16_t wait_for_input() {
    for (;;) {
        if (read_key(1) != 0) return 0;
        if (mouse_pressed(1) != 0) return 1;
        if (mouse_pressed(2) != 0) return 2;
        release_time();
    }
}
