// The commands of tamrkcfg. Each takes its own arguments, the command name first, and
// returns the exit status.
#pragma once

int dump_command(int argc, char** argv);
int get_command(int argc, char** argv);
int keys_command(int argc, char** argv);
int check_command(int argc, char** argv);
int diff_command(int argc, char** argv);
int set_command(int argc, char** argv);
int reset_command(int argc, char** argv);
int load_command(int argc, char** argv);
int new_command(int argc, char** argv);
int edit_command(int argc, char** argv);

// Prints the help of a command (or of the program for nullptr) on standard output.
void print_help(const char* command);
// For a bad invocation: the reason and a pointer to --help on standard error; returns 2.
int usage_error(const char* command, const char* reason);
