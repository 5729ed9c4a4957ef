// Running the user's editor, and the ending signals meanwhile.
#include "tamrkcfg/editor_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t noted_signal = 0;
// What SIGTERM and SIGHUP did before they were caught, given back when they are held.
struct sigaction before_term, before_hup;
bool caught = false;

void note_signal(int signal) {
    if (noted_signal == 0) noted_signal = signal;
}

void set_action(int signal, void (*handler)(int), struct sigaction* old = nullptr) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait for the editor sees the signal, and goes on waiting.
    sigaction(signal, &action, old);
}

void give_back_actions() {
    if (!caught) return;
    sigaction(SIGTERM, &before_term, nullptr);
    sigaction(SIGHUP, &before_hup, nullptr);
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void catch_ending_signals() {
    set_action(SIGTERM, note_signal, &before_term);
    // A hang-up that the parent has this program ignore (nohup) stays ignored.
    set_action(SIGHUP, note_signal, &before_hup);
    if (before_hup.sa_handler == SIG_IGN) sigaction(SIGHUP, &before_hup, nullptr);
    caught = true;
}

int ending_signal() {
    return noted_signal;
}

void hold_ending_signals() {
    const sigset_t set = ending_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    give_back_actions();
}

void release_ending_signals() {
    const sigset_t set = ending_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void end_by_signal(int signal) {
    std::fflush(stdout);
    std::fflush(stderr);
    set_action(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// As git does: through the shell, so that an editor given with arguments works, and,
// as git does too, straight when the name holds nothing the shell would read, so that no
// shell stands between this program and the editor. While the editor runs, a Ctrl-C (or
// Ctrl-\) typed into it reaches this program too (one process group at the terminal);
// the editor decides what the key means, so both are ignored here until it ends, else
// the text saved after it would be written by no one.
int run_editor(const std::string& file) {
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor) editor = std::getenv("EDITOR");
    if (!editor || !*editor) editor = "vi";
    const bool plain = editor[std::strcspn(editor, "|&;<>()$`\\\"' \t\n*?[#~=%")] == '\0';
    const std::string script = std::string(editor) + " \"$@\"";
    std::fflush(stdout);
    struct sigaction ignore = {};
    struct sigaction old_int = {};
    struct sigaction old_quit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // An ending signal that comes from here to the fork waits until the editor has been
    // started, so that it is either seen before or waited out after.
    const sigset_t ending = ending_set();
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &ending, &old_mask);
    pid_t child = -1;
    if (noted_signal == 0) child = fork();
    if (child == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        give_back_actions();
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        if (plain)
            execlp(editor, editor, file.c_str(), static_cast<char*>(nullptr));
        else
            execl("/bin/sh", "sh", "-c", script.c_str(), editor, file.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    int status = 0;
    int waited = child;
    if (child > 0)
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (child < 0 || waited < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
