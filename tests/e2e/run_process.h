// A program run to its end without a terminal, for tests of what it prints and the code it
// exits with: standard input from /dev/null, standard output and error read through pipes
// (or standard output into a file), in a session of its own with no controlling terminal.
//
//     ProcessResult r = run_process(tamsetup_binary(), {"--version"});
//     EXPECT_EQ(r.exit_code, 0);
//     EXPECT_EQ(r.out.substr(0, 9), "tamsetup ");
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    std::string cwd;                                      // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env; // added or replaced
    // Removed from the test's environment: no terminal is described to the program.
    std::vector<std::string> unset_env = {"TERM", "LINES", "COLUMNS"};
    std::string stdout_path; // non-empty: standard output goes into this file instead
    int timeout_ms = 120000; // then the program is killed and exit_code stays -1
};

struct ProcessResult {
    int exit_code = -1; // -1 unless it exited normally
    std::string out, err;
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args = {},
                          const ProcessOptions& options = {});

// Starts command (the program first) in the background in cwd, with extra_env ("NAME=value")
// before the test's own environment, standard output into out_path and standard error into
// out_path + ".err": for programs that must run at the same time. -1 when it can't start.
int start_process(const std::vector<std::string>& command, const std::string& cwd,
                  const std::vector<std::string>& extra_env, const std::string& out_path);
// Waits for a child start_process started: its exit code, or 128 + the signal that ended
// it; -1 for no child.
int wait_process(int child);

// The command that runs program as the unprivileged user nobody (uid and gid 65534)
// through setpriv when the tests run as root, else program itself: the program and
// arguments to start. Empty when root has no setpriv.
std::vector<std::string> as_unprivileged(const std::string& program,
                                         const std::vector<std::string>& args);

// Why a test can't run as the unprivileged user with the file at path (a program to start,
// or a file to read): no setpriv for root, or the user can't reach the file, say through a
// private home directory. Empty when it can.
std::string why_not_unprivileged(const std::string& path);
