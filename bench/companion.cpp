// The companion's figures: tamrkcfg get and set as whole processes, beside git config.
#include "companion.h"

#include "figures.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One whole process, its output thrown away; milliseconds from spawn to its exit.
double time_process(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    BenchClock::time_point start = BenchClock::now();
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s %s failed\n", args[0].c_str(), args[1].c_str());
        std::exit(1);
    }
    const double ms = ms_since(start);
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

} // namespace

// The companion as scripts run it: tamrkcfg get and set as whole processes, side by side
// with git config --get and git config KEY VALUE on a small repository, in turn, so that
// both see the same state of the machine. Each set changes the value, so each one writes.
void run_companion(int rounds, const std::string& dir) {
    const std::string tamrkcfg = TAMRKCFG_BINARY;
    time_process({tamrkcfg, "new"}, dir);
    time_process({"git", "init", "-q", "."}, dir);
    time_process({"git", "config", "user.name", "Bench"}, dir);
    std::vector<double> get, git_get, set, git_set;
    for (int i = 0; i < rounds; ++i) {
        const std::string value = std::to_string(5 + i % 2);
        get.push_back(time_process({tamrkcfg, "get", "session.poll_period"}, dir));
        git_get.push_back(time_process({"git", "config", "--get", "user.name"}, dir));
        set.push_back(time_process({tamrkcfg, "set", "session.poll_period=" + value}, dir));
        git_set.push_back(time_process({"git", "config", "bench.poll", value}, dir));
    }
    figure("tamrkcfg get KEY", "ms").values.push_back(median(get));
    figure("git config --get KEY", "ms").values.push_back(median(git_get));
    figure("tamrkcfg get / git config --get", "ratio", "<= 0.5", [](double w) {
        return w <= 0.5;
    }).values.push_back(median(get) / median(git_get));
    figure("tamrkcfg set KEY=VALUE (fsync)", "ms").values.push_back(median(set));
    figure("git config KEY VALUE", "ms").values.push_back(median(git_set));
    figure("tamrkcfg set / git config KEY VALUE", "ratio", "<= 1", [](double w) {
        return w <= 1.0;
    }).values.push_back(median(set) / median(git_set));
}
