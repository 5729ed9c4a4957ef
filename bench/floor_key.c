/* The least a terminal program can do for a key: in raw mode, wait for input (poll), read
 * it, and write a fixed answer of the given number of bytes. The answer to a key ending in
 * 'B' (Down) draws a bar on row 9, to any other the plain row, so that the bench sees each
 * answer arrive as it sees the editor's.
 *
 *     floor_key BYTES
 */
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char down[4096], up[4096];

static size_t answer(char* out, const char* look, char fill, size_t bytes) {
    size_t n = (size_t)(stpcpy(stpcpy(out, "\033[9;31H"), look) - out);
    while (n + 4 < bytes) out[n++] = fill;
    memcpy(out + n, "\033[0m", 4);
    return n + 4 > bytes ? n + 4 : bytes;
}

int main(int argc, char** argv) {
    size_t bytes = argc > 1 ? (size_t)atoi(argv[1]) : 133;
    if (bytes > sizeof down) bytes = sizeof down;
    struct termios t;
    tcgetattr(0, &t);
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
    const size_t down_n = answer(down, "\033[7m", 'D', bytes);
    const size_t up_n = answer(up, "\033[0m", 'u', bytes);
    write(1, "\033[H\033[2J", 7);
    write(1, up, up_n);
    char in[256];
    struct pollfd p = {0, POLLIN, 0};
    for (;;) {
        if (poll(&p, 1, -1) < 0) continue;
        ssize_t n = read(0, in, sizeof in);
        if (n <= 0) return 0;
        if (in[n - 1] == 'B')
            write(1, down, down_n);
        else
            write(1, up, up_n);
    }
}
