// Two programs writing one settings file: twenty tamrkcfg processes setting different keys
// at once all win (and, to show what the lock does, lose updates without it); edit merges
// a change made while the user's editor was open, or exits 3; and the editor's window for
// a file changed on disk gives the right bytes for Merge, Overwrite and Back.
#include "e2e/dump_values.h"
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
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

// Starts tamrkcfg in dir with args and the extra environment; its output goes to out.
pid_t start(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& out = "/dev/null") {
    std::vector<std::string> command = {TAMRKCFG, "-f", "tamrk.inf"};
    command.insert(command.end(), args.begin(), args.end());
    return start_process(command, dir, env, out);
}

int run(const std::string& dir, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {}, const std::string& out = "/dev/null") {
    return wait_process(start(dir, args, env, out));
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

// A dump's lines as key and value, blanks and comments left out.
std::map<std::string, std::string> dumped_values(const TempDir& dir) {
    const std::string dump_file = dir.file("dump.txt");
    if (run(dir.path(), {"dump"}, {}, dump_file) != 0) return {};
    return dump_values(slurp(dump_file));
}

// One writer of a round: its command line, and the key and value it leaves.
struct Writer {
    std::vector<std::string> args;
    std::string key, value;
};

// One round: a new file (then the setup command, when given), then every writer at once,
// each held between its compare and its write. Returns how many of the writers' values are
// in the file at the end.
int one_round(const TempDir& dir, const std::vector<std::string>& env,
              const std::vector<Writer>& writers, const std::vector<std::string>& setup = {}) {
    if (run(dir.path(), {"new", "--force"}) != 0) return -1;
    if (!setup.empty() && run(dir.path(), setup) != 0) return -1;
    std::vector<pid_t> started;
    for (const Writer& writer : writers) started.push_back(start(dir.path(), writer.args, env));
    for (pid_t writer : started) EXPECT_EQ(wait_process(writer), 0);
    std::map<std::string, std::string> values = dumped_values(dir);
    int found = 0;
    for (const Writer& writer : writers) found += values[writer.key] == writer.value;
    return found;
}

std::vector<Writer> twenty_setters() {
    std::vector<Writer> writers;
    for (const auto& [key, value] : twenty_changes())
        writers.push_back({{"set", key + "=" + value}, key, value});
    return writers;
}

TEST(ConcurrentWriters, TwentySettersAtOnceAllWin) {
    TempDir dir;
    const std::vector<Writer> writers = twenty_setters();
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(one_round(dir, {"TAMRKCFG_TEST_HOLD_MS=10"}, writers), 20);
    }
}

// The same setters without the lock: the compare alone can't stop writers that compared
// at the same moment, and changes are lost. Every writer is held after its compare until
// all twenty have compared, so that they did compare at the same moment, however the
// machine schedules them.
TEST(ConcurrentWriters, WithoutTheLockChangesAreLost) {
    TempDir dir;
    const std::vector<Writer> writers = twenty_setters();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string meet = dir.file("meet" + std::to_string(round));
        ASSERT_EQ(mkdir(meet.c_str(), 0755), 0);
        EXPECT_LT(one_round(dir,
                            {"TAMRKCFG_TEST_MEET=" + meet, "TAMRKCFG_TEST_MEET_COUNT=20",
                             "TAMRKCFG_TEST_NO_LOCK=1"},
                            writers),
                  20);
    }
}

// reset is a read-modify-write as set is: ten resets of keys set beforehand and ten sets
// of other keys, all at once, all win.
TEST(ConcurrentWriters, ResetsAndSetsAtOnceAllWin) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    std::map<std::string, std::string> defaults = dumped_values(dir);
    std::vector<Writer> writers;
    std::vector<std::string> setup = {"set"};
    const auto changes = twenty_changes();
    for (size_t i = 0; i < changes.size(); ++i) {
        const auto& [key, value] = changes[i];
        if (i % 2 == 0) {
            writers.push_back({{"set", key + "=" + value}, key, value});
        } else {
            setup.push_back(key + "=" + value);
            writers.push_back({{"reset", key}, key, defaults[key]});
        }
    }
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(one_round(dir, {"TAMRKCFG_TEST_HOLD_MS=10"}, writers, setup), 20);
    }
}

// load replaces the file under the lock: started while a set holds it, it waits its turn
// and then writes its text whole, so the file ends as the text says, not as the set left
// it over what load read.
TEST(ConcurrentWriters, LoadWaitsForAWriterThatHoldsTheLock) {
    TempDir dir;
    ASSERT_EQ(run(dir.path(), {"new"}), 0);
    const std::string text = dir.file("node.txt");
    std::ofstream(text) << "# tamrk settings, text form 1\nsession.blank_minutes = 9\n";
    const std::string mark = dir.file("held");
    const pid_t setter = start(dir.path(), {"set", "session.poll_period=17"},
                               {"TAMRKCFG_TEST_HOLD_MS=500", "TAMRKCFG_TEST_HELD_MARK=" + mark});
    for (int i = 0; i < 1000 && access(mark.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(mark.c_str(), F_OK), 0) << "the setter never reached its write";
    const std::string out = dir.file("out");
    EXPECT_EQ(run(dir.path(), {"load", "--base", "default", text}, {}, out), 0)
        << slurp(out + ".err");
    EXPECT_EQ(wait_process(setter), 0);
    std::map<std::string, std::string> values = dumped_values(dir);
    EXPECT_EQ(values["session.blank_minutes"], "9");
    EXPECT_EQ(values["session.poll_period"], "5") << "load came second and set every key";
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
    EXPECT_EQ(wait_process(setter), 3);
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
    // The kept text goes into the test's own directory, not the machine's /tmp.
    const std::vector<std::string> env = {"VISUAL=" + script, "TAMRKCFG=" + TAMRKCFG,
                                          "TMPDIR=" + dir.path()};
    const std::string out = dir.file("out");

    // Another key: merged, both changes in the file.
    std::vector<std::string> merge_env = env;
    merge_env.push_back("OTHER=colors.chat.label=0x4E");
    ASSERT_EQ(run(dir.path(), {"edit", "-v"}, merge_env, out), 0) << slurp(out + ".err");
    EXPECT_NE(slurp(out + ".err").find("merged: colors.chat.label"), std::string::npos);
    // -v names this run's change alone: the key taken from the other program keeps its
    // bytes.
    EXPECT_EQ(slurp(out), "session.poll_period: 5 -> 30\n");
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
    const std::string mark = "your text is kept in ";
    const size_t kept_at = err.find(mark + dir.path() + "/");
    ASSERT_NE(kept_at, std::string::npos) << err;
    const size_t start = kept_at + mark.size();
    const std::string kept = err.substr(start, err.find('\n', start) - start);
    EXPECT_NE(slurp(kept).find("\nsession.poll_period = 30\n"), std::string::npos) << kept;
    run(dir.path(), {"get", "session.poll_period"}, {}, out);
    EXPECT_EQ(slurp(out), "44\n");

    // --force: the user's text over the file as it is.
    ASSERT_EQ(run(dir.path(), {"edit", "--force", "-v"}, conflict_env, out), 0)
        << slurp(out + ".err");
    // The key written over is named, with the value the file held as the old one.
    EXPECT_EQ(slurp(out), "session.poll_period: 44 -> 30\n");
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
    std::string base; // the file as the editor reads it
    void SetUp() override {
        ASSERT_EQ(run(dir.path(), {"new"}), 0);
        base = slurp(path);
    }
    std::string get(const std::string& key) {
        run(dir.path(), {"get", key}, {}, out);
        return slurp(out);
    }
    // What a save of bytes with pairs set writes, made by tamrkcfg on a copy.
    std::string set_on_copy(const std::string& bytes, const std::vector<std::string>& pairs) {
        const std::string copy_dir = dir.file("copy");
        mkdir(copy_dir.c_str(), 0700);
        std::ofstream(copy_dir + "/tamrk.inf", std::ios::binary) << bytes;
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), pairs.begin(), pairs.end());
        EXPECT_EQ(run(copy_dir, args), 0);
        return slurp(copy_dir + "/tamrk.inf");
    }
    // Another program's own file renamed over the settings, as a restore or an editor
    // that writes a new file does.
    void renamed_over(const std::string& bytes) {
        std::ofstream(dir.file("other.new"), std::ios::binary) << bytes;
        ASSERT_EQ(rename(dir.file("other.new").c_str(), path.c_str()), 0);
    }
    PtyOptions options() const {
        PtyOptions o;
        o.cwd = dir.path();
        o.env = {{"TZ", "UTC"}};
        return o;
    }
    static void main_menu_up(PtySession& s) {
        ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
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
    // A switch of Session control flipped by its hot key.
    static void flip_switch(PtySession& s, const char* hot_key) {
        s.send("s");
        ASSERT_TRUE(s.wait_for_text("Poll period") && s.wait_quiet()) << s.dump();
        s.send(hot_key);
        ASSERT_TRUE(s.wait_quiet());
        s.send(keys::esc);
        ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
        ASSERT_TRUE(s.wait_quiet());
    }
    static bool window_up(PtySession& s) {
        return s.wait_for_text("The file was changed by another program since it was read") &&
               s.wait_for_text("Back") && s.wait_quiet();
    }
};

const char TITLE[] = "The file was changed by another program since it was read";

// The other program renames its own file into place, with a reserved byte and a color
// changed; the sysop changed the poll period. Merge writes all three, and the bytes are
// those of a save of the other program's file with the sysop's edit made in it.
TEST_F(ChangedOnDisk, MergeKeepsBothAndAThirdChangeAsksAgain) {
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    main_menu_up(s);
    edit_poll_period(s);
    renamed_over(set_on_copy(base, {"reserved.92=00 00 00 00 00 00 00 00 5a 00 00 00 00 00 00 00",
                                    "colors.chat.label=0x4E"}));
    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains(" Merge ")) << s.dump();
    // A third change while the window waits: Merge looks again and asks again.
    ASSERT_EQ(run(dir.path(), {"set", "colors.chat.info=0x4F"}), 0);
    const std::string theirs = slurp(path);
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
    EXPECT_TRUE(slurp(path) == set_on_copy(theirs, {"session.poll_period=9"}));
}

TEST_F(ChangedOnDisk, ConflictListsTheFieldAndOverwriteWritesOurs) {
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    main_menu_up(s);
    edit_poll_period(s);
    ASSERT_EQ(run(dir.path(), {"set", "session.poll_period=33", "colors.chat.label=0x4E"}), 0);
    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains("session.poll_period")) << s.dump();
    EXPECT_FALSE(s.screen_contains("colors.chat.label")) << "changed there only: no conflict";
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
    // The sysop's settings as they stand: the file as read with the edit, nothing of theirs.
    EXPECT_TRUE(slurp(path) == set_on_copy(base, {"session.poll_period=9"}));
}

// Back by mouse: nothing written, the main menu with the edit still there (a second
// "Quit and save" asks again, and Overwrite then writes the edit).
TEST_F(ChangedOnDisk, BackWritesNothingAndKeepsTheEdits) {
    ASSERT_EQ(run(dir.path(), {"set", "session.mouse=yes"}), 0);
    base = slurp(path);
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options());
    main_menu_up(s);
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
    EXPECT_TRUE(slurp(path) == theirs) << "the file as the other program left it";
    // The edit is still there: Session control shows it.
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period : 9  sec")) << s.dump();
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());

    s.send("q");
    ASSERT_TRUE(window_up(s)) << s.dump();
    s.send("o");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_TRUE(slurp(path) == set_on_copy(base, {"session.poll_period=9"}));
}

// Two editors on one file, each flipping one switch and saving: the second is told, and
// Merge keeps the first one's switch as well as its own.
TEST_F(ChangedOnDisk, TwoEditorsEachFlippingASwitchBothWin) {
    PtySession first(tamsetup_binary(), {"tamrk.inf"}, options());
    PtySession second(tamsetup_binary(), {"tamrk.inf"}, options());
    main_menu_up(first);
    main_menu_up(second);
    flip_switch(first, "c");  // Caller ring: blocked
    flip_switch(second, "v"); // Verify quit: no
    first.send("q");
    ASSERT_TRUE(first.wait_exit()) << first.dump();
    EXPECT_EQ(first.exit_code(), 0);
    const std::string first_wrote = slurp(path);
    EXPECT_TRUE(first_wrote == set_on_copy(base, {"session.caller_ring=blocked"}));
    second.send("q");
    ASSERT_TRUE(window_up(second)) << second.dump();
    second.send("m");
    ASSERT_TRUE(second.wait_exit()) << second.dump();
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(slurp(path) ==
                set_on_copy(base, {"session.caller_ring=blocked", "session.verify_quit=no"}));
}

} // namespace
