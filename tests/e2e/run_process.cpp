// Running a program to its end on pipes, and as the unprivileged user, for the tests of what
// the program prints and of installing it.
#include "e2e/run_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs other programs as child processes in two ways: to completion with their output captured, or
// in the background with output going to files. The blocking path builds argument and environment
// arrays, forks, drains two pipes until both end or the deadline passes, then reaps the child. The
// background path returns a pid that the caller passes on to be waited for. A third part wraps a
// command so that root gives up its rights, and probes that wrapping through the blocking path.
extern char** environ;

namespace {

// Each overridden name is dropped from the inherited entries first, so it isn't there twice.
// unset_env filters only what is inherited: a TERM given in options.env still reaches the program.
std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& unset : options.unset_env) dropped = dropped || name == unset;
        for (const auto& [key, value] : options.env) dropped = dropped || name == key;
        if (!dropped) env.push_back(entry);
    }
    for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
    return env;
}

// The result points into strings, which must outlive it and stay unchanged until exec. The null
// entry ends the array, as execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
    ProcessResult result;
    std::vector<std::string> argv_strings = {program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // Built before the fork, so the child makes only system calls on ready data.
    std::vector<std::string> env_strings = child_environment(options);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);

    int out_pipe[2], err_pipe[2];
    // Close-on-exec drops the original pipe ends at execve, while the copies dup2 makes on 1 and 2
    // stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return result;
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        setsid(); // no controlling terminal: /dev/tty can't be opened
        const int in = open("/dev/null", O_RDONLY);
        int out = out_pipe[1];
        // Opened before the chdir below, so a relative stdout_path is resolved in the test's
        // directory, not in options.cwd.
        if (!options.stdout_path.empty())
            out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(127);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
        // No PATH search is done. If this fails, the caller sees exit code 127, not -1.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the loop would run
    // until the timeout.
    close(out_pipe[1]);
    close(err_pipe[1]);

    // Both pipes are read as output comes, so that a program writing much to one of them
    // never blocks on a full pipe.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_pipes = 2;
    bool timed_out = false;
    while (open_pipes > 0) {
        // Recomputed each round against a fixed end, so steady output can't extend the time
        // allowed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        if (poll(fds, 2, int(left)) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative fd and sets its revents to 0, so a finished pipe is skipped.
            // A hang-up without data also gets past this test, and read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, size_t(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    if (timed_out) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal keeps -1 here, whereas wait_process gives 128 plus the signal.
    // Output read before a timeout is still returned.
    if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> as_unprivileged(const std::string& program,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> command;
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) return {};
        // The "--" keeps setpriv from taking the program's own arguments as its options.
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

std::string why_not_unprivileged(const std::string& path) {
    const std::vector<std::string> probe = as_unprivileged("/usr/bin/test", {"-r", path});
    if (probe.empty()) return "setpriv is not installed: nothing runs unprivileged as root";
    // Running test -r as that user checks the directories on the way as well as the file's own
    // mode.
    if (run_process(probe[0], {probe.begin() + 1, probe.end()}).exit_code != 0)
        return "the unprivileged user can't read " + path;
    return "";
}

int start_process(const std::vector<std::string>& command, const std::string& cwd,
                  const std::vector<std::string>& extra_env, const std::string& out_path) {
    if (command.empty()) return -1;
    std::vector<std::string> all_env = extra_env;
    // Duplicates stay in the list; extra_env comes first because glibc's getenv returns the first
    // match.
    for (char** e = environ; *e; ++e) all_env.push_back(*e);
    std::vector<char*> envp, argv;
    // Pointers are taken only once all_env is complete, since growing the vector could move the
    // strings.
    for (const std::string& e : all_env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order added, so a relative out_path is resolved in cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
    posix_spawn_file_actions_addopen(&actions, 2, (out_path + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno, so any nonzero value means
    // failure.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int wait_process(int child) {
    if (child < 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
