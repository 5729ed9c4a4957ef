/* The least a start can be for a terminal program on the libraries the editor starts
 * with: the terminal's description read by the terminfo library and the character set
 * taken from the C library's locale, as the editor does before its first screen, and then
 * the editor's first screen written as floor_start writes it. Linked as the editor is (the
 * terminfo library linked in where its archive is at hand, the C library shared), what it
 * adds to floor_start_shared is what those libraries' start costs; what the editor adds
 * to it is its own.
 *
 *     floor_start_libs BYTES
 */
#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <term.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int status = 0;
    const char* term = getenv("TERM");
    if (!term || setupterm(term, STDOUT_FILENO, &status) != OK) return 1;
    setlocale(LC_CTYPE, "");
    if (!nl_langinfo(CODESET)) return 1;
    if (argc > 1) write(1, argv[1], strlen(argv[1]));
    for (;;) pause();
}
