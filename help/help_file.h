// Finding and opening the help file: a bare name is looked for in the current directory,
// then where the program was installed. Every name is reached by the settings file's walk
// and link rule; one in the current directory is used only when it belongs to the user or
// root, and F1 then says which file was passed over and why.
#pragma once
#include <string>
#include <sys/types.h>

struct Window;

// Opens the help file into help_file. Only a regular file with something in it, not on the
// proc or sys file system, is taken, opened without waiting (a pipe with no writer would
// hold up the start); a search reads no more of it than its size at the opening. A bare
// name that isn't there is also found in another case (TAMSETUP.HLP from a DOS drive); it
// is looked for in the current directory, then beside the executable, then in the data
// directory. Nothing is reported when none has it.
void open_help_file(const char* name);

// Why a file of mode and size on file_system (statfs's f_type) is not read as help, or
// null when it may be: only a regular file with something in it, not on the proc or sys
// file system, whose files claim sizes they don't hold and may wait or take what they give.
const char* help_file_refusal(mode_t mode, off_t size, long file_system);

// What open_help_file decided: the file opened (empty: none), and the file it passed over
// with the reason in a few words (empty: none).
struct HelpFileChoice {
    std::string used;
    std::string passed_over;
    std::string reason;
};
extern HelpFileChoice help_file_choice;

// The note's window; its rows are made when it is shown.
extern Window help_file_note_box;

// The first F1 of a run after a file was passed over: a message naming it and the reason,
// until a key or a click. Nothing at later calls or when nothing was passed over.
void show_help_file_note();

// The choice and the note as at start-up; the file itself is closed by the viewer's reset.
void reset_help_file_state();
