// Reading the options of one tamrkcfg command with getopt_long, -f and --help included.
#include "tamrkcfg/options.h"

#include "tamrkcfg/commands.h"
#include "tamrkcfg/tool.h"

#include <getopt.h>
#include <string>

// Turns a command's option table into getopt_long's form, runs the scan and stores each result
// through the pointers in the table. Bad options become messages built here, which main also uses
// for the options before the command. A scan that ends early, by help or an error, may already
// have set some flags.
std::string missing_argument(const char* given) {
    std::string name = given;
    if (const size_t equals = name.find('='); equals != std::string::npos) name.resize(equals);
    return name + " needs " +
           (name == "-f" || name == "--file" || name == "--base" ? "a file name" : "an argument");
}

std::string unknown_option(const char* given, int short_name) {
    std::string name = given;
    // For a group such as "-nx" with x unknown, the message names "-x", not the whole group.
    if (!name.starts_with("--") && short_name > 0) name = std::string("-") + char(short_name);
    if (const size_t equals = name.find('='); equals != std::string::npos) name.resize(equals);
    return "unknown option " + name;
}

WriteOptions global_write_options;

int parse_options(int argc, char** argv, std::span<const OptionEntry> entries,
                  std::vector<char*>& rest) {
    std::vector<option> options;
    std::string short_options = ":f:h";
    for (size_t i = 0; i < entries.size(); ++i) {
        const OptionEntry& entry = entries[i];
        // Values from 256 up can't collide with a short option's character, and they carry the
        // index: entry 2 comes back as 258.
        options.push_back(
            {entry.name, entry.argument ? required_argument : no_argument, nullptr, int(256 + i)});
        if (entry.short_name) {
            short_options += entry.short_name;
            if (entry.argument) short_options += ':';
        }
    }
    options.push_back({"file", required_argument, nullptr, 'f'});
    options.push_back({"help", no_argument, nullptr, 'h'});
    options.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    // Zero, not 1, makes GNU getopt drop the state of an earlier scan.
    optind = 0;
    int c;
    while ((c = getopt_long(argc, argv, short_options.c_str(), options.data(), nullptr)) != -1) {
        if (c == 'f') {
            settings_file_name = optarg;
            continue;
        }
        if (c == 'h') {
            print_help(argv[0]);
            return EXIT_SAME;
        }
        if (c == ':') return usage_error(argv[0], missing_argument(argv[optind - 1]).c_str());
        const OptionEntry* entry = nullptr;
        for (size_t i = 0; i < entries.size(); ++i)
            if (c == int(256 + i) || (entries[i].short_name && c == entries[i].short_name))
                entry = &entries[i];
        if (!entry) return usage_error(argv[0], unknown_option(argv[optind - 1], optopt).c_str());
        if (entry->argument)
            *entry->argument = optarg;
        else
            *entry->flag = true;
    }
    // GNU getopt by default moves operands behind the options, so "set KEY=1 -n" leaves KEY=1
    // here. The pointers are argv's own.
    for (int i = optind; i < argc; ++i) rest.push_back(argv[i]);
    return -1;
}
