// Two programs writing one settings file: twenty tamrkcfg processes setting different keys
// at once all win (and, to show what the lock does, lose updates without it); edit merges
// a change made while the user's editor was open, or exits 3; and the editor's window for
// a file changed on disk gives the right bytes for Merge, Overwrite and Back.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Starts tamrkcfg in dir with args and the extra environment; its output goes to out.
pid_t start(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& out = "/dev/null") {
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e; ++e) all_env.push_back(*e);
    std::vector<char*> envp, argv = {const_cast<char*>(TAMRKCFG.c_str()), const_cast<char*>("-f"),
                                     const_cast<char*>("tamrk.inf")};
    for (const std::string& e : all_env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    if (posix_spawn(&child, TAMRKCFG.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int finish(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const std::string& dir, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {}, const std::string& out = "/dev/null") {
    return finish(start(dir, args, env, out));
}

// Twenty keys of different fields and a new value for each.
std::vector<std::pair<std::string, std::string>> twenty_changes() {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const char* color :
         {"menu.border", "menu.normal", "menu.highlight", "menu.bar_on", "menu.bar_off",
          "chat.sysop_text", "chat.caller_text", "chat.label", "chat.info", "chat.mtasker"})
        changes.emplace_back(std::string("colors.") + color, "0x4E");
    for (const char* day :
         {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
        changes.emplace_back(std::string("schedule.") + day + ".alarm", "dive");
    changes.emplace_back("session.poll_period", "17");
    changes.emplace_back("session.blank_minutes", "3");
    changes.emplace_back("files.task_number", "7");
    return changes;
}

// One round: a new file, then the twenty setters at once, each held between its compare
// and its write. Returns how many of the changes are in the file at the end.
int one_round(const TempDir& dir, const std::vector<std::string>& env) {
    if (run(dir.path(), {"new", "--force"}) != 0) return -1;
    const auto changes = twenty_changes();
    std::vector<pid_t> setters;
    for (const auto& [key, value] : changes)
        setters.push_back(start(dir.path(), {"set", key + "=" + value}, env));
    for (pid_t setter : setters) EXPECT_EQ(finish(setter), 0);
    const std::string dump_file = dir.file("dump.txt");
    if (run(dir.path(), {"dump"}, {}, dump_file) != 0) return -1;
    // The dump's lines as key and value, blanks and comments left out.
    std::istringstream dump(slurp(dump_file));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(dump, line);) {
        const size_t equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string key = line.substr(0, line.find(' '));
        const size_t start = line.find_first_not_of(' ', equals + 2);
        values[key] = line.substr(start, line.find(' ', start) - start);
    }
    int found = 0;
    for (const auto& [key, value] : changes) found += values[key] == value;
    return found;
}

TEST(ConcurrentWriters, TwentySettersAtOnceAllWin) {
    TempDir dir;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(one_round(dir, {"TAMRKCFG_TEST_HOLD_MS=10"}), 20);
    }
}

// The same setters without the lock: the compare alone can't stop writers that compared
// at the same moment, and changes are lost.
TEST(ConcurrentWriters, WithoutTheLockChangesAreLost) {
    TempDir dir;
    int lost_rounds = 0;
    for (int round = 0; round < 3; ++round)
        if (one_round(dir, {"TAMRKCFG_TEST_HOLD_MS=200", "TAMRKCFG_TEST_NO_LOCK=1"}) < 20)
            ++lost_rounds;
    EXPECT_EQ(lost_rounds, 3);
}

// A writer that takes no lock (another program) writes between set's read and its
// compare: set writes nothing, exits 3 and names the keys the other program changed.
TEST(ConcurrentWriters, SetExits3WhenAnotherProgramWritesMeanwhile) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string mark = dir.file("held"), out = dir.file("out");
    const pid_t setter = start(dir.path(), {"set", "session.poll_period=17"},
                               {"TAMRKCFG_TEST_HOLD_MS=500", "TAMRKCFG_TEST_HOLD_BEFORE_COMPARE=1",
                                "TAMRKCFG_TEST_HELD_MARK=" + mark},
                               out);
    for (int i = 0; i < 1000 && access(mark.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(mark.c_str(), F_OK), 0) << "the setter never reached its write";
    // The other program: its own settings written straight over the file.
    ASSERT_EQ(run(dir.path(), {"set", "colors.chat.label=0x4E"}, {"TAMRKCFG_TEST_NO_LOCK=1"}), 0);
    const std::string theirs = slurp(dir.file("tamrk.inf"));
    EXPECT_EQ(finish(setter), 3);
    EXPECT_NE(slurp(out + ".err")
                  .find("changed on disk meanwhile; nothing written (changed "
                        "keys: colors.chat.label)"),
              std::string::npos)
        << slurp(out + ".err");
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), theirs);
}

// edit with an editor that, while it runs, has another tamrkcfg change the file.
TEST(ConcurrentWriters, EditMergesOrExits3NamingTheKeys) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string script = dir.file("editor.sh");
    std::ofstream(script)
        << "#!/bin/sh\n"
           "sed -i 's/^session.poll_period = .*/session.poll_period = 30/' \"$1\"\n"
           "\"$TAMRKCFG\" -f tamrk.inf set \"$OTHER\"\n";
    chmod(script.c_str(), 0755);
    const std::vector<std::string> env = {"VISUAL=" + script, "TAMRKCFG=" + TAMRKCFG};
    const std::string out = dir.file("out");

    // Another key: merged, both changes in the file.
    std::vector<std::string> merge_env = env;
    merge_env.push_back("OTHER=colors.chat.label=0x4E");
    ASSERT_EQ(run(dir.path(), {"edit"}, merge_env, out), 0) << slurp(out + ".err");
    EXPECT_NE(slurp(out + ".err").find("merged: colors.chat.label"), std::string::npos);
    run(dir.path(), {"get", "session.poll_period", "colors.chat.label"}, {}, out);
    EXPECT_EQ(slurp(out), "30\n0x4E\n");

    // The same key: exit 3 naming it, the other program's value stays.
    ASSERT_EQ(run(dir.path(), {"reset", "session.poll_period"}), 0);
    std::vector<std::string> conflict_env = env;
    conflict_env.push_back("OTHER=session.poll_period=44");
    ASSERT_EQ(run(dir.path(), {"edit"}, conflict_env, out), 3);
    const std::string err = slurp(out + ".err");
    EXPECT_NE(err.find("changed on disk meanwhile; nothing written (changed both here and "
                       "there: session.poll_period)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("your text is kept in"), std::string::npos) << err;
    run(dir.path(), {"get", "session.poll_period"}, {}, out);
    EXPECT_EQ(slurp(out), "44\n");

    // --force: the user's text over the file as it is.
    ASSERT_EQ(run(dir.path(), {"edit", "--force"}, conflict_env, out), 0) << slurp(out + ".err");
    run(dir.path(), {"get", "session.poll_period"}, {}, out);
    EXPECT_EQ(slurp(out), "30\n");
}

} // namespace

namespace {

// The editor with its file changed underneath by tamrkcfg while it runs.
class ChangedOnDisk : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("tamrk.inf");
    std::string out = dir.file("out");
    void SetUp() override { ASSERT_EQ(run(dir.path(), {"new"}), 0); }
    std::string get(const std::string& key) {
        run(dir.path(), {"get", key}, {}, out);
        return slurp(out);
    }
    PtyOptions options() const {
        PtyOptions o;
        o.cwd = dir.path();
        o.env = {{"TZ", "UTC"}};
        return o;
    }
    // The sysop's edit: the poll period becomes 9.
    static void edit_poll_period(PtySession& s) {
        s.send("s");
        ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
        s.send("p");
        ASSERT_TRUE(s.wait_quiet());
        s.send(keys::backspace);
        s.send(keys::backspace);
        s.send("9");
        s.send(keys::enter);
        ASSERT_TRUE(s.wait_quiet());
        s.send(keys::esc);
        ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
    }
    static bool window_up(PtySession& s) {
        return s.wait_for_text("The file was changed by another program since it was read") &&
               s.wait_for_text("Back") && s.wait_quiet();
    }
};

const char TITLE[] = "The file was changed by another program since it was read";

TEST_F(ChangedOnDisk, MergeKeepsBothAndAThirdChangeAsksAgain) {
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
    edit_poll_period(s);
    ASSERT_EQ(run(dir.path(), {"set", "colors.chat.label=0x4E"}), 0);
    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains(" Merge ")) << s.dump();
    // A third change while the window waits: Merge looks again and asks again.
    ASSERT_EQ(run(dir.path(), {"set", "colors.chat.info=0x4F"}), 0);
    s.send("m");
    ASSERT_TRUE(s.wait_quiet(500));
    ASSERT_FALSE(s.exited()) << s.dump();
    ASSERT_TRUE(s.screen_contains(TITLE)) << s.dump();
    s.send("m");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(get("session.poll_period"), "9\n");
    EXPECT_EQ(get("colors.chat.label"), "0x4E\n");
    EXPECT_EQ(get("colors.chat.info"), "0x4F\n");
}

TEST_F(ChangedOnDisk, ConflictListsTheFieldAndOverwriteWritesOurs) {
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
    edit_poll_period(s);
    ASSERT_EQ(run(dir.path(), {"set", "session.poll_period=33", "colors.chat.label=0x4E"}), 0);
    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains("session.poll_period")) << s.dump();
    EXPECT_FALSE(s.screen_contains(" Merge ")) << s.dump();
    // Every row of both windows fills its frame: nothing of the screen under it shows.
    for (int row = 6; row < 15; ++row) {
        const std::string text = s.row_text(row);
        const size_t left = text.find("\u2502"), right = text.rfind("\u2502");
        if (left == std::string::npos || right == left) continue;
        EXPECT_EQ(text.substr(left, right - left).find("\u2591"), std::string::npos) << s.dump();
    }
    s.send("o");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(get("session.poll_period"), "9\n");
    EXPECT_EQ(get("colors.chat.label"), "0x6E\n") << "the sysop's settings as they stand";
}

// Back by mouse: nothing written, the main menu with the edit still there (a second
// "Quit and save" asks again, and Overwrite then writes the edit).
TEST_F(ChangedOnDisk, BackWritesNothingAndKeepsTheEdits) {
    ASSERT_EQ(run(dir.path(), {"set", "session.mouse=yes"}), 0);
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
    edit_poll_period(s);
    ASSERT_EQ(run(dir.path(), {"set", "colors.chat.label=0x4E"}), 0);
    const std::string theirs = slurp(path);
    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    int back_row = -1;
    for (int row = 0; row < 25; ++row)
        if (s.row_text(row).find(" Back ") != std::string::npos) back_row = row;
    ASSERT_GE(back_row, 0) << s.dump();
    ASSERT_TRUE(s.mouse_reporting());
    s.click(20, back_row);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains(TITLE); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_FALSE(s.exited());
    EXPECT_TRUE(s.screen_contains(" Exit and abandon  ")) << s.dump();
    EXPECT_EQ(slurp(path), theirs);

    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    s.send("o");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(get("session.poll_period"), "9\n");
}

} // namespace
