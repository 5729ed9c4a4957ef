// tamrkcfg: the settings file of Tamrik from scripts. The global options, then one command;
// the commands live in their own files, the texts of --help in help_texts.cpp.
#include "safekeeping/shown_text.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/test_seams.h"
#include "tamrkcfg/tool.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command COMMANDS[] = {
    {"dump", dump_command},   {"load", load_command},   {"get", get_command},
    {"set", set_command},     {"reset", reset_command}, {"keys", keys_command},
    {"check", check_command}, {"diff", diff_command},   {"edit", edit_command},
    {"new", new_command},
};

} // namespace

int main(int argc, char** argv) {
    static const option OPTIONS[] = {{"file", required_argument, nullptr, 'f'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    install_test_seams();
    announce_lock_waits();
    opterr = 0;
    int c;
    // "+": options end at the command, whose own options follow it; ":" tells a missing
    // argument from an unknown option.
    while ((c = getopt_long(argc, argv, "+:f:hV", OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'f':
            settings_file_name = optarg;
            break;
        case 'h':
            print_help(nullptr);
            return EXIT_SAME;
        case 'V':
            std::printf("tamrkcfg (Tamsetup) 3.032\n");
            return EXIT_SAME;
        case ':':
            return usage_error(nullptr, "an option lacks its argument");
        default:
            return usage_error(nullptr, "unknown option");
        }
    }
    if (optind >= argc) return usage_error(nullptr, "no command given");
    const char* name = argv[optind];
    for (const Command& command : COMMANDS)
        if (std::strcmp(command.name, name) == 0) {
            const int first = optind;
            optind = 0; // the command's own getopt_long starts afresh
            return command.run(argc - first, argv + first);
        }
    return usage_error(nullptr, ("unknown command " + shown_text(name)).c_str());
}
