// The command line read by spelling alone: the file to edit, --help and --version answered
// on the standard streams, and a name too long to hold refused; the editor is program.cpp's.
#include "shell/command_line.h"

#include "editors/build_date.h"
#include "safekeeping/shown_text.h"
#include "settings/working_vars.h"
#include "shell/menu_tree.h"

#include <cstring>

namespace {

// The usage text, in the layout help2man reads: a "Usage:" line, a description, an
// "Options:" section of indented switches, and paragraphs after it.
const char usage_text[] =
    "Usage: tamsetup [SWITCH]... [FILE]\n"
    "Edit Tamrik's settings file TAMRK.INF full screen in a terminal.\n"
    "\n"
    "FILE is the settings file; the default is tamrk.inf in the current directory.\n"
    "A file that does not exist yet is created by \"Quit and save\".\n"
    "\n"
    "Options:\n"
    "  -h, -?, /?, --help  print this help and exit\n"
    "      --version       print the version and the build date and exit\n"
    "      --              end the switches: every later argument is a file name\n"
    "\n"
    "An argument that begins with - is a switch, and so is one that begins with / and\n"
    "holds no second /; switches other than the ones above are accepted and ignored.\n"
    "An argument that begins with / and holds a second / is a file name\n"
    "(/srv/bbs/tamrk.inf): a file in the root directory is written /./tamrk.inf, or\n"
    "given after --. When several file names are given, the last one counts.\n";

bool is_usage_switch(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
           std::strcmp(arg, "-?") == 0 || std::strcmp(arg, "/?") == 0;
}

bool is_switch(const char* arg) {
    return arg[0] == '-' || (arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr);
}

// The room settings_name has for a name, its terminator left out.
constexpr size_t NAME_ROOM = sizeof settings_name - 1;

} // namespace

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line{RUN_EDITOR, nullptr};
    bool switches_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!switches_ended && std::strcmp(arg, "--") == 0) {
            switches_ended = true;
        } else if (switches_ended || !is_switch(arg)) {
            line.file = arg;
        } else if (line.action == RUN_EDITOR) {
            if (is_usage_switch(arg)) line.action = SHOW_USAGE;
            if (std::strcmp(arg, "--version") == 0) line.action = SHOW_VERSION;
        }
    }
    return line;
}

int answer_command_line(int argc, char** argv, FILE* out, FILE* err) {
    const CommandLine line = parse_command_line(argc, argv);
    if (line.action == SHOW_USAGE) {
        std::fputs(usage_text, out);
    } else if (line.action == SHOW_VERSION) {
        std::fprintf(out, "tamsetup %d.%03d\nBuilt on %s\n", PROGRAM_VERSION_MAJOR,
                     PROGRAM_VERSION_MINOR, build_date.text);
    } else if (line.file && std::strlen(line.file) > NAME_ROOM) {
        // Cut, the name would be another file's, edited and then created in its place.
        std::fprintf(err, "tamsetup: the file name is longer than %zu characters: %s\n", NAME_ROOM,
                     shown_text(line.file).c_str());
        return 2;
    } else {
        return -1;
    }
    // A text that did not reach its reader is not a success (a full disk, a closed pipe).
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fputs("tamsetup: the text could not be written\n", err);
        return 1;
    }
    return 0;
}

void read_command_line(int argc, char** argv) {
    const CommandLine line = parse_command_line(argc, argv);
    if (!line.file || std::strlen(line.file) > NAME_ROOM) return;
    std::memset(settings_name, 0, sizeof settings_name);
    std::memcpy(settings_name, line.file, std::strlen(line.file));
}
