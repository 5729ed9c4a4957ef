// The README's recipes run with the real tools a sysop uses: the git recipe with git, the
// Ansible task with Debian's ansible-core against localhost, and the tamrk module through
// ansible-playbook in check, diff and normal mode. Each is skipped, with a message, where
// its tool is not installed (make test installs git and ansible-core as root).
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;
const std::string SOURCE = TAMSETUP_SOURCE_DIR;

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The README's text between the line that starts with start and the next ``` fence.
std::string readme_block(const std::string& start) {
    const std::string readme = slurp(SOURCE + "/README.md");
    const size_t from = readme.find(start);
    if (from == std::string::npos) return "";
    const size_t end = readme.find("```", from);
    return readme.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

ProcessResult run_in(const TempDir& dir, const std::vector<std::string>& command,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    ProcessOptions options;
    options.cwd = dir.path();
    options.env = std::move(env);
    options.env.emplace_back("HOME", dir.path());
    return run_process(command[0], {command.begin() + 1, command.end()}, options);
}

// The git recipe, step by step as the README has it, the editor's change made by sed.
TEST(Recipes, KeepingANodesSettingsInGit) {
    if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
    const std::string recipe = slurp(SOURCE + "/README.md");
    ASSERT_NE(recipe.find("tamrkcfg load -v node1.txt           # session.poll_period: 5 -> 10"),
              std::string::npos)
        << "the README's git recipe changed: change this test with it";
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> env = {
        {"GIT_AUTHOR_NAME", "Sysop"},    {"GIT_AUTHOR_EMAIL", "sysop@example.org"},
        {"GIT_COMMITTER_NAME", "Sysop"}, {"GIT_COMMITTER_EMAIL", "sysop@example.org"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
    };
    ASSERT_EQ(run_in(dir, {TAMRKCFG, "new"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, {"/usr/bin/git", "init", "-q"}, env).exit_code, 0);
    const ProcessResult dump = run_in(dir, {TAMRKCFG, "dump"});
    ASSERT_EQ(dump.exit_code, 0);
    spit(dir.file("node1.txt"), dump.out);
    ASSERT_EQ(run_in(dir, {"/usr/bin/git", "add", "node1.txt"}, env).exit_code, 0);
    ASSERT_EQ(run_in(dir, {"/usr/bin/git", "commit", "-q", "-m", "node 1 as it is"}, env).exit_code,
              0);
    ASSERT_EQ(run_in(dir, {"/bin/sed", "-i",
                           "s/^session.poll_period = .*/session.poll_period = 10/", "node1.txt"})
                  .exit_code,
              0);
    const ProcessResult load = run_in(dir, {TAMRKCFG, "load", "-v", "node1.txt"});
    ASSERT_EQ(load.exit_code, 0) << load.err;
    EXPECT_EQ(load.out, "session.poll_period: 5 -> 10\n");
    const ProcessResult diff = run_in(dir, {"/usr/bin/git", "diff", "-U0", "--no-color"}, env);
    EXPECT_NE(diff.out.find("\n-session.poll_period = 5\n+session.poll_period = 10\n"),
              std::string::npos)
        << diff.out;
    EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '\n'), 7) << diff.out;
    ASSERT_EQ(run_in(dir, {"/usr/bin/git", "commit", "-q", "-am", "node 1: poll every 10 s"}, env)
                  .exit_code,
              0);
    // The text and the file agree; again, nothing changes.
    EXPECT_EQ(run_in(dir, {TAMRKCFG, "diff", "node1.txt", "tamrk.inf"}).exit_code, 0);
    EXPECT_EQ(run_in(dir, {TAMRKCFG, "load", "-v", "node1.txt"}).out, "");
}

struct Playbook {
    int status = -1;
    int changed = -1; // the recap's changed= count
    std::string out;
};

// ansible-playbook against localhost, with the module library beside the playbook.
Playbook play(const TempDir& dir, const std::string& playbook,
              const std::vector<std::string>& modes = {}) {
    spit(dir.file("play.yml"), playbook);
    std::vector<std::string> command = {"/usr/bin/ansible-playbook", "-i", "localhost,", "-c",
                                        "local"};
    command.insert(command.end(), modes.begin(), modes.end());
    command.push_back("play.yml");
    const ProcessResult run = run_in(dir, command,
                                     {{"ANSIBLE_NOCOLOR", "1"},
                                      {"ANSIBLE_LOCALHOST_WARNING", "false"},
                                      {"ANSIBLE_INVENTORY_UNPARSED_WARNING", "false"},
                                      {"ANSIBLE_LOCAL_TEMP", dir.file(".ansible-tmp")},
                                      {"ANSIBLE_REMOTE_TEMP", dir.file(".ansible-tmp")},
                                      {"ANSIBLE_PYTHON_INTERPRETER", "/usr/bin/python3"}});
    Playbook result;
    result.status = run.exit_code;
    result.out = run.out + run.err;
    std::smatch match;
    if (std::regex_search(result.out, match, std::regex("changed=([0-9]+)")))
        result.changed = std::stoi(match[1]);
    return result;
}

bool ansible_missing() {
    return access("/usr/bin/ansible-playbook", X_OK) != 0;
}

// The README's Ansible task as written, tamrkcfg and the paths put in: changed, then ok.
TEST(Recipes, TheAnsibleTaskReportsAChangeOnceThenOk) {
    if (ansible_missing()) GTEST_SKIP() << "ansible-core is not installed";
    std::string task = readme_block("- name: TAMRK.INF of this node");
    ASSERT_NE(task.find("changed_when: tamrk.stdout != \"\""), std::string::npos) << task;
    TempDir dir;
    mkdir(dir.file("node3").c_str(), 0755);
    replace_all(task, "tamrkcfg -f", TAMRKCFG + " -f");
    replace_all(task, "/bbs/node", dir.file("node"));
    replace_all(task, "/etc/tamrk/", dir.path() + "/");
    // The shared part sets a path empty: the case that once reported a change each time.
    spit(dir.file("common.txt"), "session.mouse = yes\nfiles.abort = \"\"\n");
    spit(dir.file("node3.txt"), "files.status = \"C:\\OPUS\\NODE3\"\nfiles.task_number = 3\n");
    std::string indented;
    for (size_t at = 0; at < task.size();) {
        const size_t end = task.find('\n', at);
        indented += "    " + task.substr(at, end - at) + "\n";
        at = end == std::string::npos ? task.size() : end + 1;
    }
    const std::string playbook = "- hosts: localhost\n  gather_facts: false\n  vars:\n"
                                 "    node: 3\n  tasks:\n" +
                                 indented;
    const Playbook first = play(dir, playbook);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.changed, 1) << first.out;
    const Playbook second = play(dir, playbook);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.changed, 0) << second.out;
    EXPECT_EQ(run_in(dir, {TAMRKCFG, "-f", "node3/tamrk.inf", "get", "files.task_number"}).out,
              "3\n");
}

std::string module_play(const std::string& file, const std::string& values,
                        const std::string& state = "present") {
    return "- hosts: localhost\n  gather_facts: false\n  tasks:\n    - tamrk:\n"
           "        path: " +
           file + "\n        binary: " + TAMRKCFG + "\n        state: " + state +
           "\n        values:\n" + values;
}

// The module: a new file made, check mode that writes nothing, diff mode naming the key,
// a change once and then ok, keys put back to their defaults, a bad value failing.
TEST(Recipes, TheTamrkModuleInCheckDiffAndNormalMode) {
    if (ansible_missing()) GTEST_SKIP() << "ansible-core is not installed";
    TempDir dir;
    // Its documentation block reads as Ansible's own tools read it.
    const ProcessResult doc =
        run_in(dir, {"/usr/bin/ansible-doc", "-M", SOURCE + "/ansible/library", "tamrk"});
    EXPECT_EQ(doc.exit_code, 0) << doc.err;
    EXPECT_NE(doc.out.find("= path"), std::string::npos) << doc.out;
    ASSERT_EQ(symlink((SOURCE + "/ansible/library").c_str(), dir.file("library").c_str()), 0);
    const std::string file = dir.file("tamrk.inf");
    const std::string values = "          session.poll_period: 10\n"
                               "          session.mouse: yes\n"
                               "          files.abort: \"\"\n";
    // Check mode on a missing file: changed, nothing made.
    Playbook run = play(dir, module_play(file, values), {"--check"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.changed, 1);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    run = play(dir, module_play(file, values));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.changed, 1);
    EXPECT_EQ(run_in(dir, {TAMRKCFG, "get", "session.poll_period", "session.mouse"}).out,
              "10\nyes\n");
    run = play(dir, module_play(file, values));
    EXPECT_EQ(run.changed, 0) << run.out;
    // Check and diff: the change shown, the file untouched.
    const std::string bytes = slurp(file);
    const std::string twelve = "          session.poll_period: 12\n";
    run = play(dir, module_play(file, twelve), {"--check", "--diff"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.changed, 1);
    EXPECT_NE(run.out.find("-session.poll_period = 10\n+session.poll_period = 12\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(slurp(file), bytes);
    run = play(dir, module_play(file, twelve), {"--diff"});
    EXPECT_EQ(run.changed, 1);
    EXPECT_NE(run.out.find("+session.poll_period = 12\n"), std::string::npos) << run.out;
    EXPECT_EQ(play(dir, module_play(file, twelve), {"--check"}).changed, 0);
    // Back to the defaults, once.
    run = play(dir, module_play(file, "          session.poll_period:\n", "absent"));
    EXPECT_EQ(run.changed, 1) << run.out;
    EXPECT_EQ(run_in(dir, {TAMRKCFG, "get", "session.poll_period"}).out, "5\n");
    EXPECT_EQ(play(dir, module_play(file, "          session.poll_period:\n", "absent")).changed,
              0);
    // A value tamrkcfg refuses fails the task and leaves the file.
    const std::string before = slurp(file);
    run = play(dir, module_play(file, "          session.poll_period: lots\n"));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("session.poll_period: expected a whole number"), std::string::npos)
        << run.out;
    EXPECT_EQ(slurp(file), before);
}

} // namespace
