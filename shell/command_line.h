// The command line: the settings file to edit, and the switches that print a text and end
// the program before the terminal is touched (--help, --version).
#pragma once
#include <cstdio>

enum CommandAction { RUN_EDITOR, SHOW_USAGE, SHOW_VERSION };

struct CommandLine {
    CommandAction action; // the first of --help and --version given wins
    const char* file;     // the last file name given (one of argv), nullptr for none
};

// Reads the arguments after the program name by their spelling alone; the file system is
// never asked. "--" ends the switches: every later argument is a file name. Before it, an
// argument that begins with '-' is a switch, and so is one that begins with '/' and holds
// no second '/' ("/x", "/?"); one that begins with '/' and holds a second '/' is a file
// name ("/srv/bbs/tamrk.inf", "/./tamrk.inf"), as is every other argument. Of the
// switches "--help", "-h", "-?" and "/?" ask for the usage text and "--version" for the
// version; the others are accepted and ignored.
CommandLine parse_command_line(int argc, char** argv);

// Answers what the command line asks for before the editor starts: prints the usage text
// or the version to out, or refuses a file name that settings_name can't hold whole (a
// message on err), and returns the exit code; -1 when the editor is to run.
int answer_command_line(int argc, char** argv, FILE* out, FILE* err);

// Fills settings_name with the last file name given, whole, and clears the rest of the
// buffer, so that nothing of a longer earlier name is left; with no name it stays as it is
// (empty at start: the default name). A name that does not fit is never stored cut:
// answer_command_line has refused it before this is called.
void read_command_line(int argc, char** argv);
