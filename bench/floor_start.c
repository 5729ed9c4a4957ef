/* The least a terminal program can do to start: a static program that writes a first
 * screen of 80 x 25 cells (a frame of box-drawing lines around text, in colors) in one
 * write, then waits to be ended.
 */
#include <string.h>
#include <unistd.h>

static char screen[16384];

int main(void) {
    char* p = stpcpy(screen, "\033[?1049h\033[H\033[2J\033[0;37;44m");
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            if (row == 0 || row == 24)
                p = stpcpy(p, "\xe2\x94\x80"); /* a horizontal line */
            else if (col == 0 || col == 79)
                p = stpcpy(p, "\xe2\x94\x82"); /* a vertical line */
            else
                *p++ = (char)('a' + (row + col) % 26);
        }
        if (row < 24) p = stpcpy(p, "\r\n");
    }
    p = stpcpy(p, "\033[0m\033[8;31H");
    write(1, screen, (size_t)(p - screen));
    for (;;) pause();
}
