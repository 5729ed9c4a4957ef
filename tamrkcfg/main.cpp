// tamrkcfg: the settings file of Tamrik from scripts. The global options, then one command;
// the commands live in their own files, the texts of --help in help_texts.cpp.
#include "safekeeping/shown_text.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/options.h"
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
    bool writes; // takes -n and -v
};

constexpr Command COMMANDS[] = {
    {"dump", dump_command, false},   {"load", load_command, true},   {"get", get_command, false},
    {"set", set_command, true},      {"reset", reset_command, true}, {"keys", keys_command, false},
    {"check", check_command, false}, {"diff", diff_command, false},  {"edit", edit_command, true},
    {"new", new_command, true},
};

} // namespace

int main(int argc, char** argv) {
    static const option OPTIONS[] = {
        {"file", required_argument, nullptr, 'f'}, {"dry-run", no_argument, nullptr, 'n'},
        {"verbose", no_argument, nullptr, 'v'},    {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},    {nullptr, 0, nullptr, 0}};
    install_test_seams();
    announce_lock_waits();
    opterr = 0;
    int c;
    // "+": options end at the command, whose own options follow it; ":" tells a missing
    // argument from an unknown option.
    while ((c = getopt_long(argc, argv, "+:f:nvhV", OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'f':
            settings_file_name = optarg;
            break;
        case 'n':
            global_write_options.dry_run = true;
            break;
        case 'v':
            global_write_options.verbose = true;
            break;
        case 'h':
            print_help(nullptr);
            return EXIT_SAME;
        case 'V':
            std::printf("tamrkcfg (Tamsetup) 3.032\n");
            return EXIT_SAME;
        case ':':
            return usage_error(nullptr, missing_argument(argv[optind - 1]).c_str());
        default:
            return usage_error(nullptr, unknown_option(argv[optind - 1], optopt).c_str());
        }
    }
    if (optind >= argc) return usage_error(nullptr, "no command given");
    const char* name = argv[optind];
    for (const Command& command : COMMANDS)
        if (std::strcmp(command.name, name) == 0) {
            if ((global_write_options.dry_run || global_write_options.verbose) && !command.writes)
                return usage_error(name, global_write_options.dry_run
                                             ? "-n is for the commands that write"
                                             : "-v is for the commands that write");
            const int first = optind;
            optind = 0; // the command's own getopt_long starts afresh
            return command.run(argc - first, argv + first);
        }
    return usage_error(nullptr, ("unknown command " + shown_text(name)).c_str());
}
