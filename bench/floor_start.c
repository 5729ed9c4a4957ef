/* The least a terminal program can do to start: a static program that writes the bytes
 * it is given, the editor's own first screen as the bench caught it, in one write, and
 * waits to be ended. Built a second time against the shared C library, as the editor
 * is, it shows what dynamic loading alone adds.
 *
 *     floor_start BYTES
 */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1) write(1, argv[1], strlen(argv[1]));
    for (;;) pause();
}
