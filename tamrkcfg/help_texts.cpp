// The texts of --help, for the program and for each command. help2man reads the
// program's text into the man page's outline, so it keeps help2man's headings.
#include "tamrkcfg/commands.h"
#include "tamrkcfg/tool.h"

#include <cstdio>
#include <cstring>

namespace {

// Holds the wording of every help screen and prints it, and reports usage errors. A table has one
// entry per command; print_help looks a command up there and prints its usage, its text and the
// shared option and exit status blocks, or lists all usages when it has no entry to show. Help
// goes to standard output with no status of its own, while usage_error writes to standard error
// and hands back the status to exit with.
struct CommandHelp {
    const char* name;
    // Starts with the command's name, since print_help puts only "tamrkcfg [-f FILE] " before it.
    // The bracketed options are also searched for, so their spelling matters.
    const char* usage;
    // Ends with its own newline; print_help adds none after it.
    const char* text;
};

// The order here is the order of the list in the program's help. The names are matched by hand
// with the command table in main.cpp: a command without an entry here still runs, but its --help
// shows the general text.
constexpr CommandHelp COMMAND_HELP[] = {
    {"dump", "dump [--changed] [--json]",
     "Print the settings as text. --changed: only the keys that differ from a new\n"
     "file's defaults. --json: one JSON object of key and value.\n"},
    {"load", "load [-n] [-v] [--force] [--any-value] [--base default|FILE] TEXT...",
     "Write the settings file from text (- for standard input). Without --base the\n"
     "texts must give every key; with it, keys they leave out come from the defaults\n"
     "or from another settings file or text. Later texts override earlier ones.\n"},
    {"get", "get KEY|GROUP...",
     "Print each key's value, one a line; a group (colors, session, schedule.monday,\n"
     "files, ...) prints its keys as key = value.\n"},
    {"set", "set [-n] [-v] [--force] [--any-value] KEY=VALUE...",
     "Change keys: every pair is checked first, then the file is written once. A path\n"
     "may be given bare or quoted as the text form writes it; its UTF-8 is stored in\n"
     "code page 437 (e acute as 82h).\n"},
    {"reset", "reset [-n] [-v] [--force] KEY|GROUP...",
     "Put keys back to the defaults of a new settings file.\n"},
    {"keys", "keys [--describe]",
     "List every key; --describe adds its type, the values the editor shows, and its\n"
     "default.\n"},
    {"check", "check",
     "Validate the settings file and list each finding as FILE: key: message.\n"
     "Exit 0 when clean, 1 with findings.\n"},
    {"diff", "diff A B",
     "List the keys whose values differ, as key: A-value -> B-value. A and B are\n"
     "settings files or text forms. Exit 0 same, 1 different.\n"},
    {"edit", "edit [-n] [-v] [--force] [--any-value]",
     "Edit the text form in $VISUAL, $EDITOR or vi; it is checked on save. A text\n"
     "with errors opens again, each error above its line, when you answer yes to\n"
     "\"Edit again?\" at a terminal; otherwise, or given back unchanged, nothing is\n"
     "written, the text is kept in a file named, and the status is 2. An unchanged\n"
     "or empty text writes nothing. When another program changed the file while the editor was\n"
     "open, its changes and yours are merged key by key; a key changed both ways\n"
     "writes nothing and exits 3 naming the keys (your text is kept), unless\n"
     "--force, which writes your settings over the file as it is.\n"},
    {"new", "new [-n] [-v] [--force]",
     "Write a new settings file with the defaults; --force overwrites an existing one.\n"},
};

// Exact match, first entry wins. The pointer is into the constant table, so it stays valid and
// nobody frees it.
const CommandHelp* find_help(const char* command) {
    for (const CommandHelp& help : COMMAND_HELP)
        if (std::strcmp(help.name, command) == 0) return &help;
    return nullptr;
}

// Printed through %s in both kinds of help, so a percent sign in it would need no doubling.
constexpr char WRITING_OPTIONS[] =
    "  -n, --dry-run      write nothing; exit 1 when the file would change, else 0\n"
    "  -v, --verbose      print each key whose stored bytes change as key: old -> new\n"
    "                     (key: rewritten where the value reads the same)\n"
    "      --force        write a file that the editor would warn about\n"
    "      --any-value    write a value the editor's field can't show\n";

// The numbers are typed out as text; changing a status constant does not change them here.
constexpr char EXIT_STATUS[] = "Exit status:\n"
                               "  0  success, same, clean, or nothing would change\n"
                               "  1  different, findings, or would change (-n)\n"
                               "  2  usage or I/O error, a refused file or value, a text\n"
                               "     with errors: nothing written, the reasons on standard\n"
                               "     error\n"
                               "  3  the file changed on disk meanwhile; nothing written\n"
                               "  4  the write failed part way: the file may be partly written\n";

} // namespace

void print_help(const char* command) {
    // A null command and a name without an entry both leave help null and fall through to the
    // program's own text.
    if (const CommandHelp* help = command ? find_help(command) : nullptr) {
        std::printf("Usage: tamrkcfg [-f FILE] %s\n\n%s", help->usage, help->text);
        // The usage line decides whether the block appears: "set [-n] [-v] ..." gets it, "dump
        // [--changed] [--json]" does not. A writing command whose usage drops both brackets loses
        // the block.
        if (std::strstr(help->usage, "[-n]") || std::strstr(help->usage, "[-v]"))
            std::printf("\nOptions:\n%s", WRITING_OPTIONS);
        std::printf("\n%s", EXIT_STATUS);
        return;
    }
    std::printf("Usage: tamrkcfg [-f FILE] [-n] [-v] COMMAND [OPTION]... [ARGUMENT]...\n"
                "Read and change the settings file of Tamrik (TAMRK.INF) from scripts.\n\n"
                "Commands:\n");
    for (const CommandHelp& help : COMMAND_HELP) std::printf("  %s\n", help.usage);
    // This literal is itself the format: its two %s take the option and exit status blocks in that
    // order, and a literal percent sign would have to be doubled.
    std::printf("\nOptions:\n"
                "  -f, --file=FILE    the settings file (default ./tamrk.inf; - for standard\n"
                "                     input, or output for load and new)\n"
                "%s"
                "  -h, --help         show this help (tamrkcfg COMMAND --help for a command)\n"
                "  -V, --version      show the version\n\n"
                "The text form is one key = value a line, # comments, as dump writes it.\n"
                "A command that would change no byte writes nothing.\n\n%s",
                WRITING_OPTIONS, EXIT_STATUS);
}

int usage_error(const char* command, const char* reason) {
    // With "edit" and "takes no arguments" this prints "tamrkcfg: edit: takes no arguments" and
    // "Try 'tamrkcfg edit --help'."; with a null command the name and its separators become empty
    // strings, leaving "Try 'tamrkcfg --help'."
    std::fprintf(stderr, "tamrkcfg: %s%s%s\nTry 'tamrkcfg %s%s--help'.\n", command ? command : "",
                 command ? ": " : "", reason, command ? command : "", command ? " " : "");
    return EXIT_TROUBLE;
}
