// The user's own editor on a scratch text, and the signals that would end tamrkcfg while
// the editor is open. A Ctrl-C or Ctrl-\ typed into the editor is the editor's (both are
// ignored here while it runs). A SIGTERM or SIGHUP is noted instead of ending the program
// at once: edit waits for the editor to end, keeps a text the user changed, removes its
// own scratch files and then ends as the signal would have ended it.
#pragma once
#include <string>

// From here on SIGTERM and SIGHUP are noted for ending_signal instead of ending the
// program; a SIGHUP that the parent has this program ignore (nohup) stays ignored.
void catch_ending_signals();

// SIGTERM or SIGHUP, whichever came first since catch_ending_signals; 0 when none came.
int ending_signal();

// Holds back SIGTERM and SIGHUP (a signal sent meanwhile waits) and gives them back the
// actions they had before they were caught, so that once release_ending_signals is called they end
// the program at once, as in the commands that write without an editor.
void hold_ending_signals();
void release_ending_signals();

// Ends the program by the signal, with its default action, as if it had never been
// caught.
[[noreturn]] void end_by_signal(int signal);

// Runs $VISUAL, else $EDITOR, else vi on file. Returns the editor's exit status, 128 plus
// the signal that ended it, or -1 when it could not be run; also -1, without running it,
// when an ending signal has come.
int run_editor(const std::string& file);
