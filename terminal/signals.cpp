// The signal handlers of the real terminal: they set flags and wake the wait through a
// pipe, and the terminal acts on the flags outside the handlers; only a crash gives the
// terminal back from inside its handler, with bytes prepared beforehand.
#include "terminal/ncurses_parts.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What the handlers may touch: flags, the pipe and bytes prepared beforehand.
volatile sig_atomic_t termination_signal;
volatile sig_atomic_t resized;
volatile sig_atomic_t suspend_asked;
int wake_pipe[2] = {-1, -1};
char crash_reset[512];
size_t crash_reset_length;
// The terminal's own cursor shape, while a field's is on the terminal.
char crash_shape[64];
volatile sig_atomic_t crash_shape_length;
struct termios saved_termios;
bool termios_saved;

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
    const int saved_errno = errno;
    if (wake_pipe[1] >= 0) (void)!write(wake_pipe[1], "!", 1);
    errno = saved_errno;
}

void on_termination(int sig) {
    termination_signal = sig;
    wake();
}

void on_resize(int) {
    resized = 1;
    wake();
}

void on_suspend(int) {
    suspend_asked = 1;
    wake();
}

// Gives the terminal back with nothing but write(2) and tcsetattr(3), then dies of the
// same signal (the handler was installed to reset itself to the default).
void on_crash(int sig) {
    if (crash_reset_length) (void)!write(STDOUT_FILENO, crash_reset, crash_reset_length);
    if (crash_shape_length > 0)
        (void)!write(STDOUT_FILENO, crash_shape, size_t(crash_shape_length));
    if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raise(sig);
}

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// Both ends without waiting and closed in a program started from here: in the one call
// where the system has it, else set on each end afterwards.
void open_wake_pipe() {
    if (wake_pipe[0] >= 0) return;
#ifdef __linux__
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
#else
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return;
    }
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
#endif
}

// Emptied once before the flags are looked at: a signal that comes after that writes a
// new byte, which wakes the next wait, so none is missed.
void drain_wake_pipe() {
    char bytes[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void save_terminal_modes() {
    termios_saved = tcgetattr(STDIN_FILENO, &saved_termios) == 0;
}

void set_program_modes() {
    if (!termios_saved) return;
    struct termios modes = saved_termios;
    // Raw: Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S arrive as characters, each byte at once,
    // nothing echoed; Enter arrives as the carriage return it sends. What the program
    // writes goes out as it is: no carriage return added to a line feed, none turned into
    // one, no tab made spaces, no letter made a capital, whatever the line's stty says
    // (and the kernel spares its look at every byte written).
    modes.c_lflag &= tcflag_t(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
    modes.c_iflag &= tcflag_t(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
    modes.c_oflag &= tcflag_t(~OPOST);
    // What is typed stays queued when a signal comes.
    modes.c_lflag |= NOFLSH;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    while (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
    }
}

void restore_terminal_modes() {
    if (!termios_saved) return;
    while (tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios) != 0 && errno == EINTR) {
    }
}

void install_signal_handlers(const std::string& reset) {
    open_wake_pipe();
    crash_reset_length = reset.size() < sizeof crash_reset ? reset.size() : 0;
    std::memcpy(crash_reset, reset.data(), crash_reset_length);
    for (int sig : TERMINATION_SIGNALS) {
        // A hang-up, interrupt or quit that the parent has us ignore (nohup, a background
        // job) stays ignored; SIGTERM is always honoured.
        struct sigaction old;
        if (sig != SIGTERM && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        set_handler(sig, on_termination, 0);
    }
    set_handler(SIGWINCH, on_resize, SA_RESTART);
    set_handler(SIGTSTP, on_suspend, SA_RESTART);
    for (int sig : CRASH_SIGNALS) set_handler(sig, on_crash, SA_RESETHAND | SA_NODEFER);
}

void set_crash_shape_reset(const std::string& bytes) {
    crash_shape_length = 0;
    if (bytes.size() > sizeof crash_shape) return;
    std::memcpy(crash_shape, bytes.data(), bytes.size());
    crash_shape_length = sig_atomic_t(bytes.size());
}

void remove_signal_handlers() {
    for (int sig : TERMINATION_SIGNALS) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == on_termination)
            set_handler(sig, SIG_DFL, 0);
    }
    for (int sig : CRASH_SIGNALS) set_handler(sig, SIG_DFL, 0);
    set_handler(SIGWINCH, SIG_DFL, 0);
    set_handler(SIGTSTP, SIG_DFL, 0);
    crash_reset_length = 0;
}

int signal_wake_fd() {
    return wake_pipe[0];
}

void clear_signal_wake() {
    drain_wake_pipe();
}

int pending_termination() {
    return termination_signal;
}

bool take_suspend() {
    if (!suspend_asked) return false;
    suspend_asked = 0;
    return true;
}

void stop_now() {
    set_handler(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP); // stops here until continued (at once when nobody can continue it)
    set_handler(SIGTSTP, on_suspend, SA_RESTART);
}

bool take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}
