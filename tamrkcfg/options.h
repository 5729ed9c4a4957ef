// The options of one command, read with getopt_long: flags, options with an argument,
// and -f/--file and -h/--help, which every command takes.
#pragma once
#include "tamrkcfg/tool.h"

#include <span>
#include <string>
#include <vector>

struct OptionEntry {
    const char* name;                // the long name
    char short_name;                 // 0 for none
    bool* flag;                      // set by an option without argument
    const char** argument = nullptr; // receives the argument instead, when given
};

// The messages of a bad option: "-f needs a file name", "unknown option --frob", from the
// argument as given (and getopt's optopt for a short option in a group).
std::string missing_argument(const char* given);
std::string unknown_option(const char* given, int short_name);

// -n and -v given before the command, which the writing commands take as their own.
extern WriteOptions global_write_options;

// Reads argv[1...] (argv[0] is the command). The arguments that are no options go to
// rest. Returns -1 to go on, or the exit status when the command is done (its help
// shown, or a usage error reported).
int parse_options(int argc, char** argv, std::span<const OptionEntry> entries,
                  std::vector<char*>& rest);

// The options of the writing commands: -n, -v, --force, --any-value, and --base for load.
struct WriteFlags {
    WriteOptions options;
    const char* base = nullptr;
    OptionEntry entries[5] = {{"dry-run", 'n', &options.dry_run},
                              {"verbose", 'v', &options.verbose},
                              {"force", 0, &options.force},
                              {"any-value", 0, &options.any_value},
                              {"base", 0, nullptr, &base}};
    // Every writing command takes -n, -v, --force and --any-value; load takes --base too.
    std::span<const OptionEntry> for_command(bool with_base) const {
        return std::span<const OptionEntry>(entries, with_base ? 5 : 4);
    }
    WriteFlags() : options(global_write_options) {}
    WriteFlags(const WriteFlags&) = delete; // entries point into the object itself
};
