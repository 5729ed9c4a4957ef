// The writers' lock and the save's outcomes as a user meets them: twenty-four setters of
// an unprivileged user in that user's own directory that may be written but not read all
// win; a writer that waits for another says so (tamrkcfg on standard error, the editor on
// its screen); a lock file that is a link is refused by name; and a write in place that
// fails part way exits 4 saying the file may be partly written.
#include "e2e/dump_values.h"
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"
#include "safekeeping/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;

// Starts tamrkcfg -f tamrk.inf with args in dir (as nobody through setpriv, with
// unprivileged, when the tests run as root), the extra environment on top; standard
// output goes to out, standard error to out.err.
pid_t start(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& out = "/dev/null",
            bool unprivileged = false) {
    std::vector<std::string> command = {"-f", "tamrk.inf"};
    command.insert(command.end(), args.begin(), args.end());
    command = unprivileged ? as_unprivileged(TAMRKCFG, command) : [&] {
        command.insert(command.begin(), TAMRKCFG);
        return command;
    }();
    return start_process(command, dir, env, out);
}

int run(const std::string& dir, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {}, const std::string& out = "/dev/null",
        bool unprivileged = false) {
    return wait_process(start(dir, args, env, out, unprivileged));
}

// Twenty-four keys of different fields and a new value for each.
std::vector<std::pair<std::string, std::string>> twenty_four_changes() {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const char* color : {"menu.border", "menu.normal", "menu.highlight", "menu.bar_on",
                              "menu.bar_off", "chat.sysop_text", "chat.caller_text", "chat.label",
                              "chat.info", "chat.mtasker", "reserved_a", "reserved_b"})
        changes.emplace_back(std::string("colors.") + color, "0x4E");
    for (const char* day :
         {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
        changes.emplace_back(std::string("schedule.") + day + ".alarm", "dive");
    changes.emplace_back("session.poll_period", "17");
    changes.emplace_back("session.blank_minutes", "3");
    changes.emplace_back("files.task_number", "7");
    changes.emplace_back("session.mouse", "yes");
    changes.emplace_back("session.shell_swap", "yes");
    return changes;
}

// A directory of the unprivileged user's own (nobody's when root, the test's user's
// otherwise) that it may write and search but not read: mode 0300.
struct WriteOnlyDirectory {
    TempDir base;
    std::string path = base.file("node");
    std::string why_not;
    WriteOnlyDirectory() {
        if (geteuid() == 0) {
            why_not = why_not_unprivileged(TAMRKCFG);
            if (!why_not.empty()) return;
        }
        chmod(base.path().c_str(), 0711);
        mkdir(path.c_str(), 0700);
        if (geteuid() == 0 && chown(path.c_str(), 65534, 65534) != 0) why_not = "chown failed";
        chmod(path.c_str(), 0300);
    }
    ~WriteOnlyDirectory() { chmod(path.c_str(), 0700); }
};

// Where the directory can be written but not read, every setter still takes the lock:
// none of the twenty-four keys is lost, in any round.
TEST(WritersLock, TwentyFourSettersInAWriteOnlyDirectoryAllWin) {
    if (!have_path_only_open) GTEST_SKIP() << "no directory opened as a path on this system";
    WriteOnlyDirectory dir;
    if (!dir.why_not.empty()) GTEST_SKIP() << dir.why_not;
    const auto changes = twenty_four_changes();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(run(dir.path, {"new", "--force"}, {}, "/dev/null", true), 0);
        std::vector<pid_t> setters;
        for (const auto& [key, value] : changes)
            setters.push_back(start(dir.path, {"set", key + "=" + value},
                                    {"TAMRKCFG_TEST_HOLD_MS=20"}, "/dev/null", true));
        int succeeded = 0;
        for (pid_t setter : setters) succeeded += wait_process(setter) == 0;
        EXPECT_EQ(succeeded, 24);
        const std::string dump = dir.base.file("dump");
        ASSERT_EQ(run(dir.path, {"dump"}, {}, dump, true), 0) << slurp(dump + ".err");
        std::map<std::string, std::string> values = dump_values(slurp(dump));
        std::vector<std::string> lost;
        for (const auto& [key, value] : changes)
            if (values[key] != value) lost.push_back(key);
        EXPECT_TRUE(lost.empty()) << lost.size() << " keys lost, the first " << lost[0];
    }
}

// A set that waits for another writer's lock says so once, after a second, and then
// writes; the other writer's key stays.
TEST(WritersLock, TamrkcfgSaysItWaitsForAnotherWriter) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string mark = dir.file("held");
    const pid_t holder = start(dir.path(), {"set", "session.poll_period=17"},
                               {"TAMRKCFG_TEST_HOLD_MS=2500", "TAMRKCFG_TEST_HELD_MARK=" + mark});
    for (int i = 0; i < 1000 && access(mark.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(mark.c_str(), F_OK), 0) << "the holder never reached its write";
    const std::string out = dir.file("out");
    EXPECT_EQ(run(dir.path(), {"set", "colors.chat.label=0x4E"}, {}, out), 0);
    EXPECT_EQ(slurp(out + ".err"),
              "tamrkcfg: tamrk.inf: waiting for another program that is writing it\n");
    EXPECT_EQ(wait_process(holder), 0);
    ASSERT_EQ(run(dir.path(), {"get", "session.poll_period", "colors.chat.label"}, {}, out), 0);
    EXPECT_EQ(slurp(out), "17\n0x4E\n");
}

// A lock file that is a symbolic link is refused by name; nothing is written and the
// link's target is never made.
TEST(WritersLock, LockFileThatIsALinkIsRefusedByName) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string before = slurp(dir.file("tamrk.inf"));
    ASSERT_EQ(unlink(dir.file(".tamrk.inf.lock").c_str()), 0) << "new made the lock file";
    ASSERT_EQ(symlink("elsewhere", dir.file(".tamrk.inf.lock").c_str()), 0);
    const std::string out = dir.file("out");
    EXPECT_EQ(run(dir.path(), {"set", "session.poll_period=17"}, {}, out), 2);
    EXPECT_EQ(slurp(out + ".err"),
              "tamrkcfg: tamrk.inf: not written: lock file .tamrk.inf.lock: a symbolic link\n");
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), before);
    EXPECT_NE(access(dir.file("elsewhere").c_str(), F_OK), 0);
}

// A flush that fails after a write in place (the file has another hard link): status 4
// and a line saying the file may be partly written; the new value is there. The same
// failure in the usual replace leaves the file as it was: status 2, "not written".
TEST(WritersLock, WriteInPlaceFailingPartWayExits4) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string out = dir.file("out");
    const std::string before = slurp(dir.file("tamrk.inf"));
    EXPECT_EQ(run(dir.path(), {"set", "-v", "session.poll_period=17"},
                  {"TAMRKCFG_TEST_FAIL_FSYNC=1"}, out),
              2);
    EXPECT_EQ(slurp(out + ".err"), "tamrkcfg: tamrk.inf: not written: Input/output error\n");
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), before);

    ASSERT_EQ(link(dir.file("tamrk.inf").c_str(), dir.file("other.inf").c_str()), 0);
    EXPECT_EQ(run(dir.path(), {"set", "-v", "session.poll_period=17"},
                  {"TAMRKCFG_TEST_FAIL_FSYNC=1"}, out),
              4);
    EXPECT_EQ(slurp(out + ".err"),
              "tamrkcfg: tamrk.inf: the write failed part way (Input/output error): the file "
              "may already hold the new settings, or part of them\n");
    EXPECT_EQ(slurp(out), "") << "no key is reported as changed";
    ASSERT_EQ(run(dir.path(), {"get", "session.poll_period"}, {}, out), 0);
    EXPECT_EQ(slurp(out), "17\n");
}

// edit whose write in place fails part way exits 4 and keeps the user's text.
TEST(WritersLock, EditFailingPartWayKeepsTheText) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    ASSERT_EQ(link(dir.file("tamrk.inf").c_str(), dir.file("other.inf").c_str()), 0);
    const std::string script = dir.file("editor.sh");
    std::ofstream(script)
        << "#!/bin/sh\n"
           "sed -i 's/^session.poll_period = .*/session.poll_period = 30/' \"$1\"\n";
    chmod(script.c_str(), 0755);
    const std::string out = dir.file("out");
    EXPECT_EQ(run(dir.path(), {"edit"},
                  {"VISUAL=" + script, "TMPDIR=" + dir.path(), "TAMRKCFG_TEST_FAIL_FSYNC=1"}, out),
              4);
    const std::string err = slurp(out + ".err");
    EXPECT_NE(err.find("the write failed part way"), std::string::npos) << err;
    const std::string mark = "your text is kept in ";
    const size_t kept_at = err.find(mark);
    ASSERT_NE(kept_at, std::string::npos) << err;
    const size_t start = kept_at + mark.size();
    const std::string kept = err.substr(start, err.find('\n', start) - start);
    EXPECT_NE(slurp(kept).find("\nsession.poll_period = 30\n"), std::string::npos) << kept;
}

// The editor's "Quit and save" while tamrkcfg holds the lock: the message from half a
// second on, then, the other program's write done, the window for a changed file.
TEST(WritersLock, EditorSaysItWaitsForAnotherWriter) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
    const std::string mark = dir.file("held");
    const pid_t holder = start(dir.path(), {"set", "session.poll_period=17"},
                               {"TAMRKCFG_TEST_HOLD_MS=3000", "TAMRKCFG_TEST_HELD_MARK=" + mark});
    for (int i = 0; i < 1000 && access(mark.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(mark.c_str(), F_OK), 0) << "the holder never reached its write";
    s.send("q");
    EXPECT_TRUE(s.wait_for_text("Waiting for another program that is writing tamrk.inf..."))
        << s.dump();
    EXPECT_EQ(wait_process(holder), 0);
    EXPECT_TRUE(s.wait_for_text("The file was changed by another program since it was read"))
        << s.dump();
    EXPECT_FALSE(s.screen_contains("Waiting for another program")) << s.dump();
}

} // namespace
