// tamrkcfg as a whole program, built and installed: each command's main path, a table of
// bad inputs that must exit 2 and leave the file alone, exit statuses for scripts, the
// editor's "Quit and save" against dump then load, and what cmake --install puts in place.
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs program with args in dir, input on standard input, and collects both outputs.
Outcome run_in(const std::string& dir, const std::string& program,
               const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::string>& env = {}) {
    const std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
    spit(in, input);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int fds[3] = {open(in.c_str(), O_RDONLY),
                            open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                            open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
        for (int i = 0; i < 3; ++i) dup2(fds[i], i);
        for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(out);
    run.err = slurp(err);
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

const std::string TAMRKCFG = TAMRKCFG_BINARY;

Outcome tamrkcfg(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& input = "") {
    return run_in(dir.path(), TAMRKCFG, args, input);
}

// A settings file of the given version: the version word, then a pattern (as the editor's
// own end-to-end tests make them).
std::string settings_of_version(unsigned version, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 2; i < size; ++i) bytes[i] = char(i * 7 + 3);
    bytes[0] = char(version & 0xFF);
    bytes[1] = char(version >> 8);
    return bytes;
}

::testing::AssertionResult ran(const Outcome& run, int status) {
    if (run.status == status) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << run.status << " (expected " << status
                                         << ")\nstdout: " << run.out << "\nstderr: " << run.err;
}

int64_t mtime_ns(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TEST(Tamrkcfg, NewGetSetResetAndDumpOnOneFile) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    EXPECT_EQ(slurp(dir.file("tamrk.inf")).size(), 396u);
    Outcome get = tamrkcfg(dir, {"get", "colors.menu.normal", "session.poll_period"});
    ASSERT_TRUE(ran(get, 0));
    EXPECT_EQ(get.out, "0x30\n5\n");

    Outcome set = tamrkcfg(dir, {"set", "-v", "session.mouse=yes", "files.prm=c:\\opus\\bbs.prm",
                                 "colors.menu.normal=white on blue"});
    ASSERT_TRUE(ran(set, 0));
    EXPECT_EQ(set.out, "colors.menu.normal: 0x30 -> 0x1F\n"
                       "session.mouse: no -> yes\n"
                       "files.prm: \"Bbs.Prm\" -> \"C:\\Opus\\Bbs.Prm\"\n");
    get = tamrkcfg(dir, {"get", "files.prm", "session"});
    ASSERT_TRUE(ran(get, 0));
    EXPECT_TRUE(get.out.starts_with("\"C:\\Opus\\Bbs.Prm\"\nsession.time_adjust = manual\n"))
        << get.out;
    EXPECT_NE(get.out.find("session.mouse = yes\n"), std::string::npos);

    const Outcome changed = tamrkcfg(dir, {"dump", "--changed"});
    ASSERT_TRUE(ran(changed, 0));
    EXPECT_NE(changed.out.find("colors.menu.normal = 0x1F  # white on blue\n"), std::string::npos);
    EXPECT_EQ(changed.out.find("colors.menu.border"), std::string::npos);

    const Outcome json = tamrkcfg(dir, {"dump", "--json", "--changed"});
    ASSERT_TRUE(ran(json, 0));
    EXPECT_NE(json.out.find("\"files.prm\": \"C:\\\\Opus\\\\Bbs.Prm\""), std::string::npos)
        << json.out;

    const Outcome reset = tamrkcfg(dir, {"reset", "-v", "colors", "files.prm"});
    ASSERT_TRUE(ran(reset, 0));
    EXPECT_EQ(reset.out, "colors.menu.normal: 0x1F -> 0x30\nfiles.prm: \"C:\\Opus\\Bbs.Prm\" -> "
                         "\"Bbs.Prm\"\n");
    // 63 characters fit; one more is an error (in the table of bad inputs).
    const std::string longest(63, 'A');
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "files.opus=" + longest}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "files.opus"}).out, "\"A" + std::string(62, 'a') + "\"\n");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"reset", "files.opus"}), 0));
    const Outcome left = tamrkcfg(dir, {"dump", "--changed"});
    EXPECT_EQ(left.out,
              "# tamrk settings, text form 1\n\n# Session control\nsession.mouse = yes\n");
}

// For scripts and configuration management: a run that changes nothing writes nothing,
// prints nothing with -v, and -n tells by its status.
TEST(Tamrkcfg, ARunThatChangesNothingWritesNothing) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string path = dir.file("tamrk.inf");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "-n", "session.mouse=yes"}), 1));
    const int64_t before = mtime_ns(path);
    const std::string bytes = slurp(path);
    usleep(20000);
    const Outcome same = tamrkcfg(dir, {"set", "-v", "session.mouse=no", "files.help=Tamrk.Hlp"});
    ASSERT_TRUE(ran(same, 0));
    EXPECT_EQ(same.out, "");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "-n", "session.mouse=no"}), 0));
    const std::string text = tamrkcfg(dir, {"dump"}).out;
    spit(dir.file("node.txt"), text);
    const Outcome load = tamrkcfg(dir, {"load", "-v", "node.txt"});
    ASSERT_TRUE(ran(load, 0));
    EXPECT_EQ(load.out, "");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"reset", "-v", "files"}), 0));
    EXPECT_EQ(mtime_ns(path), before);
    EXPECT_EQ(slurp(path), bytes);
    // A dry run that would change reports what, and still writes nothing.
    const Outcome dry = tamrkcfg(dir, {"set", "-n", "-v", "session.poll_period=9"});
    ASSERT_TRUE(ran(dry, 1));
    EXPECT_EQ(dry.out, "session.poll_period: 5 -> 9\n");
    EXPECT_EQ(mtime_ns(path), before);
}

// A file last changed after 2038 is read and written as any other, by 32-bit builds too.
TEST(Tamrkcfg, FileDatedAfter2038IsReadAndWritten) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string path = dir.file("tamrk.inf");
    const timespec in_2040[2] = {{2208988800, 0}, {2208988800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), in_2040, 0), 0) << strerror(errno);
    const Outcome get = tamrkcfg(dir, {"get", "session.poll_period"});
    ASSERT_TRUE(ran(get, 0));
    EXPECT_EQ(get.out, "5\n");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.poll_period=9"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "9\n");
}

// A user that /etc/passwd does not list (one from a directory service, or a container's)
// writes a file shared with it: the lock file's access is judged by the system's user
// database, which such a user is looked up in through the C library's shared modules.
TEST(Tamrkcfg, AUserOutsideThePasswordFileWritesASharedFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of no name";
    const std::string why = why_not_unprivileged(TAMRKCFG);
    if (!why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_EQ(chmod(dir.file("tamrk.inf").c_str(), 0666), 0);
    const Outcome set = run_in(dir.path(), "/usr/bin/setpriv",
                               {"--reuid=4343", "--regid=4343", "--clear-groups", "--", TAMRKCFG,
                                "set", "session.mouse=yes"});
    EXPECT_TRUE(ran(set, 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.mouse"}).out, "yes\n");
}

// Many nodes from one shared text and a per-node part.
TEST(Tamrkcfg, LoadBuildsANodeFromASharedTextAndItsOwnPart) {
    TempDir dir;
    spit(dir.file("common.txt"), "# tamrk settings, text form 1\nsession.mouse = yes\n"
                                 "session.poll_period = 10\n");
    spit(dir.file("node3.txt"), "# tamrk settings, text form 1\nsession.poll_period = 3\n"
                                "files.status = \"C:\\OPUS\\NODE3\"\n");
    mkdir(dir.file("node3").c_str(), 0755);
    const Outcome first = tamrkcfg(dir, {"-f", "node3/tamrk.inf", "load", "-v", "--base", "default",
                                         "common.txt", "node3.txt"});
    ASSERT_TRUE(ran(first, 0));
    EXPECT_EQ(first.out, "node3/tamrk.inf: new file\n");
    const Outcome dump = tamrkcfg(dir, {"-f", "node3/tamrk.inf", "dump", "--changed"});
    EXPECT_NE(dump.out.find("session.poll_period = 3\n"), std::string::npos);
    EXPECT_NE(dump.out.find("session.mouse = yes\n"), std::string::npos);
    EXPECT_NE(dump.out.find("files.status = \"C:\\OPUS\\NODE3\"\n"), std::string::npos);
    // Taken as they stand: no tidying of a loaded path.
    const Outcome again = tamrkcfg(dir, {"-f", "node3/tamrk.inf", "load", "-v", "--base", "default",
                                         "common.txt", "node3.txt"});
    ASSERT_TRUE(ran(again, 0));
    EXPECT_EQ(again.out, "");
    // --base FILE: another node's file; a text on standard input.
    const Outcome from_node =
        tamrkcfg(dir, {"-f", "node4.inf", "load", "--base", "node3/tamrk.inf", "-"},
                 "# tamrk settings, text form 1\nsession.poll_period = 4\n");
    ASSERT_TRUE(ran(from_node, 0));
    const Outcome diff = tamrkcfg(dir, {"diff", "node3/tamrk.inf", "node4.inf"});
    ASSERT_TRUE(ran(diff, 1));
    EXPECT_EQ(diff.out, "session.poll_period: 3 -> 4\n");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"diff", "node4.inf", "node4.inf"}), 0));
}

TEST(Tamrkcfg, CheckListsFindingsAndDiffTakesTextsAndFiles) {
    TempDir dir;
    std::string bytes = settings_of_version(3032, 843);
    spit(dir.file("tamrk.inf"), bytes);
    const Outcome check = tamrkcfg(dir, {"check"});
    ASSERT_TRUE(ran(check, 1));
    EXPECT_NE(check.out.find("tamrk.inf: colors.menu.border: color word "), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("tamrk.inf: session.other_bits: bits "), std::string::npos);
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new", "--force"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"check"}), 0));
    spit(dir.file("a.txt"), tamrkcfg(dir, {"dump"}).out);
    ASSERT_TRUE(ran(tamrkcfg(dir, {"diff", "a.txt", "tamrk.inf"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "schedule.monday.alarm=dive"}), 0));
    const Outcome diff = tamrkcfg(dir, {"diff", "a.txt", "-"}, slurp(dir.file("tamrk.inf")));
    ASSERT_TRUE(ran(diff, 1));
    EXPECT_EQ(diff.out, "schedule.monday.alarm: bells -> dive\n");
    // Bytes the editor keeps count as much as any setting.
    std::string text = slurp(dir.file("a.txt"));
    const std::string zeros = "reserved.250 = 00 00";
    ASSERT_NE(text.find(zeros), std::string::npos);
    text.replace(text.find(zeros), zeros.size(), "reserved.250 = 00 7F");
    spit(dir.file("b.txt"), text);
    const Outcome kept = tamrkcfg(dir, {"diff", "a.txt", "b.txt"});
    ASSERT_TRUE(ran(kept, 1));
    EXPECT_EQ(kept.out, "reserved.250: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 -> "
                        "00 7F 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");
}

// edit: the editor is a script given with an argument, as `code --wait` would be. (A text
// with errors, reopened only when a person answers, is in tamrkcfg_writes_e2e_test.cpp.)
TEST(Tamrkcfg, EditWritesWhatIsRightAndNothingForAnErrorWithNobodyToAsk) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string path = dir.file("tamrk.inf");
    const std::string bytes = slurp(path);
    spit(dir.file("editor.sh"),
         "#!/bin/sh\n"
         "[ \"$1\" = --wait ] || exit 9\n"
         "sed -i \"s/^session.poll_period = .*/session.poll_period = $POLL/\" "
         "\"$2\"\n");
    chmod(dir.file("editor.sh").c_str(), 0755);
    const std::string visual = "VISUAL=" + dir.file("editor.sh") + " --wait";
    // -n: only the status tells; a text with errors and nobody at a terminal: status 2.
    ASSERT_TRUE(ran(run_in(dir.path(), TAMRKCFG, {"edit", "-n"}, "", {visual, "POLL=7"}), 1));
    ASSERT_TRUE(ran(run_in(dir.path(), TAMRKCFG, {"edit", "-n"}, "",
                           {visual, "POLL=lots", "TMPDIR=" + dir.path()}),
                    2));
    EXPECT_EQ(slurp(path), bytes);
    const Outcome edit = run_in(dir.path(), TAMRKCFG, {"edit", "-v"}, "", {visual, "POLL=7"});
    ASSERT_TRUE(ran(edit, 0));
    EXPECT_EQ(edit.out, "session.poll_period: 5 -> 7\n");
    // An editor that changes nothing, or empties the file, writes nothing.
    spit(dir.file("empty.sh"), "#!/bin/sh\n: > \"$1\"\n");
    chmod(dir.file("empty.sh").c_str(), 0755);
    const std::string seven = slurp(path);
    EXPECT_NE(seven, bytes);
    ASSERT_TRUE(
        ran(run_in(dir.path(), TAMRKCFG, {"edit"}, "", {"EDITOR=" + dir.file("empty.sh")}), 0));
    ASSERT_TRUE(ran(run_in(dir.path(), TAMRKCFG, {"edit"}, "", {"VISUAL=true"}), 0));
    EXPECT_EQ(slurp(path), seven);
    // A failing editor: nothing written, status 2.
    ASSERT_TRUE(ran(run_in(dir.path(), TAMRKCFG, {"edit"}, "", {"VISUAL=false"}), 2));
}

// Ctrl-C typed into the editor reaches the whole process group at the terminal; the
// editor goes on, so tamrkcfg must too, and write what is saved when the editor ends.
TEST(Tamrkcfg, EditOutlivesACtrlCTypedIntoTheEditor) {
    if (access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid is not installed";
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_EQ(mkdir(dir.file("scratch").c_str(), 0700), 0);
    // The editor takes the key itself, as vi does, and saves a change afterwards.
    spit(dir.file("editor.sh"),
         "#!/bin/sh\n"
         "trap '' INT\n"
         "kill -INT 0\n"
         "sed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\n");
    chmod(dir.file("editor.sh").c_str(), 0755);
    // A process group of its own, as a shell's job at the terminal has.
    const Outcome edit =
        run_in(dir.path(), "/usr/bin/setsid", {"-w", TAMRKCFG, "edit", "-v"}, "",
               {"VISUAL=" + dir.file("editor.sh"), "TMPDIR=" + dir.file("scratch")});
    ASSERT_TRUE(ran(edit, 0)) << edit.err;
    EXPECT_EQ(edit.out, "session.poll_period: 5 -> 9\n");
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "9\n");
    EXPECT_EQ(rmdir(dir.file("scratch").c_str()), 0) << "the scratch file is left behind";
}

// A write that fails once the editor has ended (here: a user who may read the file but
// not write it) keeps the text the user made, and says where.
TEST(Tamrkcfg, EditKeepsTheTextWhenTheWriteFails) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    std::string program = TAMRKCFG;
    std::vector<std::string> args = {"edit"};
    if (geteuid() == 0) {
        // Permission bits do not stop root: the edit runs as nobody.
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
        args.insert(args.begin(),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
        program = "/usr/bin/setpriv";
    }
    chmod(dir.path().c_str(), 0755);
    // A directory for everyone's scratch files, sticky as /tmp is.
    ASSERT_EQ(mkdir(dir.file("scratch").c_str(), 0777), 0);
    chmod(dir.file("scratch").c_str(), 01777);
    spit(dir.file("editor.sh"),
         "#!/bin/sh\nsed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\n");
    chmod(dir.file("editor.sh").c_str(), 0755);
    const Outcome edit =
        run_in(dir.path(), program, args, "",
               {"VISUAL=" + dir.file("editor.sh"), "TMPDIR=" + dir.file("scratch")});
    ASSERT_TRUE(ran(edit, 2));
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes);
    const std::string mark = "tamrkcfg: your text is kept in ";
    const size_t at = edit.err.find(mark);
    ASSERT_NE(at, std::string::npos) << edit.err;
    EXPECT_NE(edit.err.find("tamrkcfg: tamrk.inf: not written: Permission denied\n"),
              std::string::npos)
        << edit.err;
    const size_t start = at + mark.size();
    const std::string kept = edit.err.substr(start, edit.err.find('\n', start) - start);
    EXPECT_EQ(kept.rfind(dir.file("scratch/"), 0), 0u) << kept;
    EXPECT_NE(slurp(kept).find("\nsession.poll_period = 9\n"), std::string::npos) << kept;
}

// The man page's examples run as a person would copy them, in a directory holding the
// files they name: each tamrkcfg line exits 0 and prints no error.
TEST(Tamrkcfg, TheManPagesExamplesRunAsWritten) {
    const std::string man = slurp(std::string(TAMSETUP_SOURCE_DIR) + "/tamrkcfg.1");
    const size_t from = man.find(".SH EXAMPLES");
    ASSERT_NE(from, std::string::npos);
    const std::string examples = man.substr(from, man.find("\n.SH ", from) - from);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("node3").c_str(), 0755), 0);
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    spit(dir.file("common.txt"), "# tamrk settings, text form 1\nsession.mouse = yes\n");
    spit(dir.file("node3.txt"), "# tamrk settings, text form 1\nsession.poll_period = 9\n");
    const std::string bin = TAMRKCFG.substr(0, TAMRKCFG.rfind('/'));
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
    int ran_lines = 0;
    size_t start = 0;
    while (start < examples.size()) {
        const size_t end = std::min(examples.find('\n', start), examples.size());
        std::string line = examples.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("tamrkcfg ")) continue;
        for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
        const Outcome run = run_in(dir.path(), "/bin/sh", {"-c", line}, "", env);
        EXPECT_TRUE(ran(run, 0)) << line;
        EXPECT_EQ(run.err, "") << line;
        ++ran_lines;
    }
    EXPECT_GE(ran_lines, 3);
}

// A text saved with a UTF-8 byte order mark before its first line, as some editors on
// Windows save it, is read as the text it is by load, diff and --base, never taken for
// the bytes of a settings file.
TEST(Tamrkcfg, ATextWithAByteOrderMarkIsReadAsText) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.poll_period=12"}), 0));
    const Outcome dump = tamrkcfg(dir, {"dump"});
    ASSERT_TRUE(ran(dump, 0));
    spit(dir.file("node.txt"), "\xEF\xBB\xBF" + dump.out);
    spit(dir.file("part.txt"), "# tamrk settings, text form 1\nsession.mouse = yes\n");
    const Outcome diff = tamrkcfg(dir, {"diff", "node.txt", "tamrk.inf"});
    EXPECT_TRUE(ran(diff, 0));
    EXPECT_EQ(diff.out, "");
    ASSERT_TRUE(
        ran(tamrkcfg(dir, {"-f", "other.inf", "load", "--base", "node.txt", "part.txt"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"-f", "other.inf", "get", "session.poll_period", "session.mouse"}).out,
              "12\nyes\n");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"reset", "session"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"load", "node.txt"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "12\n");
}

// A text whose header line was deleted (it looks like a comment) is read as the text it is
// by diff and --base too, as load reads it, never taken for a settings file's bytes.
TEST(Tamrkcfg, ATextWithoutItsHeaderIsReadAsText) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.poll_period=12"}), 0));
    const std::string dump = tamrkcfg(dir, {"dump"}).out;
    const std::string header = "# tamrk settings, text form 1\n";
    ASSERT_EQ(dump.rfind(header, 0), 0u);
    const std::string headless = dump.substr(header.size());
    const std::string texts[] = {headless, headless.substr(1), "\r\n" + headless};
    spit(dir.file("part.txt"), "session.mouse = yes\n");
    for (const std::string& text : texts) {
        spit(dir.file("node.txt"), text);
        const Outcome diff = tamrkcfg(dir, {"diff", "node.txt", "tamrk.inf"});
        EXPECT_TRUE(ran(diff, 0)) << text.substr(0, 20);
        EXPECT_EQ(diff.out, "");
        const Outcome piped = tamrkcfg(dir, {"diff", "tamrk.inf", "-"}, text);
        EXPECT_TRUE(ran(piped, 0)) << text.substr(0, 20);
        unlink(dir.file("other.inf").c_str());
        ASSERT_TRUE(
            ran(tamrkcfg(dir, {"-f", "other.inf", "load", "--base", "node.txt", "part.txt"}), 0));
        EXPECT_EQ(
            tamrkcfg(dir, {"-f", "other.inf", "get", "session.poll_period", "session.mouse"}).out,
            "12\nyes\n");
        ASSERT_TRUE(ran(tamrkcfg(dir, {"-f", "other.inf", "load", "node.txt"}), 0));
        EXPECT_EQ(tamrkcfg(dir, {"diff", "other.inf", "tamrk.inf"}).out, "");
    }
    // The settings file itself, on standard input too, is still read as one.
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    EXPECT_TRUE(ran(tamrkcfg(dir, {"diff", "-", "node.txt"}, bytes), 0));
}

struct BadInput {
    const char* what;
    std::vector<std::string> args;
    const char* error; // a part of the one line on standard error
};

// Each bad input exits 2 with one line naming the file or key and the reason, and leaves
// the settings file byte for byte as it was.
TEST(Tamrkcfg, BadInputsExit2AndLeaveTheFileAlone) {
    TempDir dir;
    const std::string path = dir.file("tamrk.inf");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string bytes = slurp(path);
    spit(dir.file("partial.txt"), "# tamrk settings, text form 1\nsession.mouse = yes\n");
    spit(dir.file("unknown.txt"), "# tamrk settings, text form 1\n\nbogus.key = 1\n");
    spit(dir.file("bad.txt"), "# tamrk settings, text form 1\nsession.mouse = maybe\n");
    spit(dir.file("later.txt"), "# tamrk settings, text form 2\n");
    mkdir(dir.file("adir").c_str(), 0755);
    const std::string long_path = "files.prm=" + std::string(64, 'a');
    const BadInput cases[] = {
        {"unknown key", {"get", "nokey"}, "tamrkcfg: nokey: unknown key"},
        {"unknown key to set", {"set", "colors.nothing=0x1F"}, "colors.nothing: unknown key"},
        {"bad color", {"set", "colors.menu.normal=purple"}, "colors.menu.normal: not a color"},
        {"color above 0xFF", {"set", "colors.menu.normal=0x100"}, "colors.menu.normal: a color"},
        {"number out of range", {"set", "session.poll_period=40000"}, "session.poll_period:"},
        {"bad switch", {"set", "session.mouse=perhaps"}, "session.mouse: expected no or yes"},
        {"alarm out of range", {"set", "schedule.monday.alarm=4"}, "schedule.monday.alarm:"},
        {"all or nothing",
         {"set", "session.mouse=yes", "session.poll_period=x"},
         "session.poll_period:"},
        {"path too long", {"set", long_path}, "files.prm: a path holds at most 63 characters"},
        {"no equals sign", {"set", "session.mouse"}, "expected KEY=VALUE"},
        {"-f without its name", {"-f"}, "tamrkcfg: -f needs a file name\n"},
        {"-f without its name after the command",
         {"set", "session.mouse=yes", "-f"},
         "tamrkcfg: set: -f needs a file name\n"},
        {"--base without its name", {"load", "--base"}, "load: --base needs a file name\n"},
        {"an unknown option before the command", {"-x", "dump"}, "tamrkcfg: unknown option -x\n"},
        {"-v before a command that writes nothing",
         {"-v", "dump"},
         "dump: -v is for the commands that write"},
        {"missing file", {"-f", "none.inf", "get", "files"}, "none.inf: No such file"},
        {"missing file to set",
         {"-f", "none.inf", "set", "session.mouse=yes"},
         "none.inf: No such"},
        {"a directory", {"-f", "adir", "dump"}, "adir: not a regular file"},
        {"a directory to load",
         {"-f", "adir", "load", "--base", "default", "partial.txt"},
         "adir: not a regular file"},
        {"name too long", {"-f", std::string(5000, 'n'), "get", "files"}, "File name too long"},
        {"text missing a key", {"load", "partial.txt"}, "partial.txt: missing keys colors.menu"},
        {"unknown key in a text",
         {"load", "--base", "default", "unknown.txt"},
         "unknown.txt:3: bogus.key: unknown key"},
        {"bad value in a text",
         {"load", "--base", "default", "bad.txt"},
         "bad.txt:2: session.mouse: expected no or yes"},
        {"a later text form", {"load", "--base", "default", "later.txt"}, "later.txt:1: a text"},
        {"missing text", {"load", "none.txt"}, "none.txt: No such file"},
        {"new over a file", {"new"}, "tamrk.inf: already there"},
        {"unknown command", {"frob"}, "unknown command frob"},
        {"unknown option", {"dump", "--frob"}, "dump: unknown option --frob\n"},
        {"unknown option in a group",
         {"set", "-nq", "session.mouse=yes"},
         "set: unknown option -q\n"},
        {"diff of one file", {"diff", "tamrk.inf"}, "diff: needs two files"},
        {"diff with a missing file", {"diff", "tamrk.inf", "none.inf"}, "none.inf: No such file"},
        {"diff with a bad text", {"diff", "bad.txt", "tamrk.inf"}, "bad.txt:2: session.mouse"},
    };
    for (const BadInput& c : cases) {
        const Outcome run = tamrkcfg(dir, c.args);
        EXPECT_TRUE(ran(run, 2)) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(slurp(path), bytes) << c.what;
    }
    EXPECT_FALSE(access(dir.file("none.inf").c_str(), F_OK) == 0);
}

// The most tamrkcfg reads of a text or of a file it reads itself, as documented.
constexpr size_t READ_LIMIT = 1024 * 1024;

// A valid text of exactly size bytes: the header, then comment lines.
std::string text_of_size(size_t size) {
    std::string text = "# tamrk settings, text form 1\n";
    while (text.size() < size) text += std::string(std::min<size_t>(size - text.size(), 64), '#');
    text.back() = '\n';
    return text;
}

struct OverLimit {
    std::vector<std::string> args;
    std::string input; // on standard input
    const char* error; // the one line on standard error begins so
};

// A text or file past the read limit, endless ones too, fails with status 2 and one line
// naming it, and writes nothing, wherever it is read: load's texts, --base, diff's two
// files, the settings file on standard input and the text edit reads back.
TEST(Tamrkcfg, InputPastTheReadLimitFailsAndWritesNothing) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string path = dir.file("tamrk.inf");
    const std::string bytes = slurp(path);
    spit(dir.file("limit.txt"), text_of_size(READ_LIMIT));
    spit(dir.file("big.txt"), text_of_size(READ_LIMIT + 1));
    spit(dir.file("part.txt"), "# tamrk settings, text form 1\nsession.mouse = yes\n");
    // As much as the limit is still read.
    ASSERT_TRUE(ran(tamrkcfg(dir, {"load", "--base", "default", "limit.txt"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"diff", "limit.txt", "tamrk.inf"}), 0));
    const std::string big = text_of_size(READ_LIMIT + 1);
    const std::string big_file = std::string(READ_LIMIT + 1, '\0').replace(0, 2, "\xD8\x0B");
    const char* reason = ": longer than 1 MiB (1048576 bytes)";
    const OverLimit cases[] = {
        {{"load", "--base", "default", "big.txt"}, "", "big.txt"},
        {{"load", "--base", "default", "part.txt", "/dev/zero"}, "", "/dev/zero"},
        {{"load", "--base", "default", "-"}, big, "-"},
        {{"load", "--base", "big.txt", "part.txt"}, "", "big.txt"},
        {{"load", "--base", "/dev/zero", "part.txt"}, "", "/dev/zero"},
        {{"load", "--base", "-", "part.txt"}, big_file, "-"},
        {{"diff", "big.txt", "tamrk.inf"}, "", "big.txt"},
        {{"diff", "tamrk.inf", "/dev/zero"}, "", "/dev/zero"},
        {{"diff", "-", "tamrk.inf"}, big_file, "-"},
        {{"-f", "-", "dump"}, big_file, "-"},
        {{"-f", "-", "set", "session.mouse=yes"}, big_file, "standard input"},
    };
    for (const OverLimit& c : cases) {
        const Outcome run = tamrkcfg(dir, c.args, c.input);
        const std::string what = c.args[0] + " " + c.args.back();
        EXPECT_TRUE(ran(run, 2)) << what;
        EXPECT_EQ(run.err.rfind(std::string("tamrkcfg: ") + c.error + reason, 0), 0u)
            << what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(slurp(path), bytes) << what;
    }
    // edit: an editor that saves a text past the limit.
    ASSERT_EQ(mkdir(dir.file("scratch").c_str(), 0700), 0);
    spit(dir.file("editor.sh"), "#!/bin/sh\nsed -i 's/^session.mouse = .*/session.mouse = yes/' "
                                "\"$1\"\nyes '# filler' | head -c 1048576 >> \"$1\"\n");
    chmod(dir.file("editor.sh").c_str(), 0755);
    const Outcome edit =
        run_in(dir.path(), TAMRKCFG, {"edit"}, "",
               {"VISUAL=" + dir.file("editor.sh"), "TMPDIR=" + dir.file("scratch")});
    EXPECT_TRUE(ran(edit, 2));
    EXPECT_EQ(edit.err.rfind("tamrkcfg: " + dir.file("scratch/tamrkcfg-"), 0), 0u) << edit.err;
    EXPECT_NE(edit.err.find(reason), std::string::npos) << edit.err;
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(rmdir(dir.file("scratch").c_str()), 0) << "the scratch file is left behind";
}

TEST(Tamrkcfg, AnUnreadableFileIsNamedWithItsReason) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    chmod(dir.file("tamrk.inf").c_str(), 0);
    chmod(dir.path().c_str(), 0755);
    std::string program = TAMRKCFG;
    std::vector<std::string> args = {"get", "files"};
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
        args.insert(args.begin(),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
        program = "/usr/bin/setpriv";
    }
    Outcome run = run_in(dir.path(), program, args);
    EXPECT_TRUE(ran(run, 2));
    EXPECT_EQ(run.err, "tamrkcfg: tamrk.inf: can't be read: Permission denied\n");
    args.back() = "session.mouse=yes";
    args[args.size() - 2] = "set";
    run = run_in(dir.path(), program, args);
    EXPECT_TRUE(ran(run, 2));
    EXPECT_EQ(run.err, "tamrkcfg: tamrk.inf: can't be read: Permission denied\n");
}

// A write that fails (here: no file may grow, as on a full disk) leaves the file as it
// was, ends with status 2 and one line naming the file and the reason, and -v reports no
// change that did not happen.
TEST(Tamrkcfg, AFailedWriteLeavesTheFileAndSaysWhy) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.mouse=yes"}), 0)); // so that each run changes
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    spit(dir.file("t.txt"), "# tamrk settings, text form 1\nsession.poll_period = 8\n");
    const std::vector<std::vector<std::string>> writes = {
        {"set", "-v", "session.mouse=no"},
        {"reset", "-v", "session"},
        {"load", "-v", "--base", "default", "t.txt"},
        {"new", "-v", "--force"}};
    for (std::vector<std::string> args : writes) {
        // The limit would apply to the outputs too, so they go through a pipe to a cat
        // outside it.
        std::string script = "(ulimit -f 0; trap '' XFSZ; exec \"$0\" \"$@\") 2>&1 | cat";
        args.insert(args.begin(), {"-c", script, TAMRKCFG});
        const Outcome run = run_in(dir.path(), "/bin/sh", args);
        EXPECT_EQ(run.out, "tamrkcfg: tamrk.inf: not written: File too large\n") << args[3];
        EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes) << args[3];
    }
    // The status, without the pipe (and so without the outputs).
    const Outcome run =
        run_in(dir.path(), "/bin/sh",
               {"-c", "ulimit -f 0; trap '' XFSZ; exec \"$0\" \"$@\" >/dev/null 2>&1", TAMRKCFG,
                "set", "session.mouse=no"});
    EXPECT_TRUE(ran(run, 2));
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes);
}

struct WarnedFile {
    const char* what;
    std::string bytes;
    const char* reason;
};

// What the editor would warn about, set, reset and load refuse unless forced.
TEST(Tamrkcfg, WritingRefusesWhatTheEditorWouldWarnAboutUnlessForced) {
    const WarnedFile cases[] = {
        {"longer than a record", settings_of_version(3032, 900), "longer than a settings file"},
        {"newer", settings_of_version(3033, 843), "version 3033 is newer than this program"},
        {"older generation", settings_of_version(3000, 745), "resets the ring schedule"},
        {"too old", settings_of_version(2599, 843), "older than 2600"},
    };
    for (const WarnedFile& c : cases) {
        TempDir dir;
        spit(dir.file("tamrk.inf"), c.bytes);
        spit(dir.file("t.txt"), "# tamrk settings, text form 1\nsession.poll_period = 8\n");
        const std::vector<std::vector<std::string>> writes = {
            {"set", "session.poll_period=8"},
            {"reset", "session"},
            {"load", "--base", "default", "t.txt"}};
        for (const auto& args : writes) {
            const Outcome run = tamrkcfg(dir, args);
            EXPECT_TRUE(ran(run, 2)) << c.what << " " << args[0];
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
            EXPECT_NE(run.err.find("--force"), std::string::npos) << c.what;
            EXPECT_EQ(slurp(dir.file("tamrk.inf")), c.bytes) << c.what;
        }
        // Reading is fine.
        EXPECT_TRUE(ran(tamrkcfg(dir, {"get", "files"}), 0)) << c.what;
        EXPECT_TRUE(ran(tamrkcfg(dir, {"set", "--force", "session.poll_period=8"}), 0)) << c.what;
        EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "8\n") << c.what;
    }
}

// dump then load writes exactly what "Quit and save" writes for the same file with no
// edits, over the files of the editor's own end-to-end tests.
TEST(Tamrkcfg, DumpThenLoadWritesWhatQuitAndSaveWrites) {
    std::string mouse_on = std::string(396, '\0');
    {
        TempDir dir;
        ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
        mouse_on = slurp(dir.file("tamrk.inf"));
        mouse_on[130] = 0x20;
    }
    const struct {
        const char* what;
        std::string bytes;
        bool warned; // the editor shows a version warning first
    } files[] = {
        {"current, 843 bytes", settings_of_version(3032, 843), false},
        {"current, cut short", settings_of_version(3025, 600), false},
        {"older generation", settings_of_version(2600, 745), true},
        {"too old", settings_of_version(2599, 843), true},
        {"the default with the mouse on", mouse_on, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        TempDir editor_dir, tool_dir;
        spit(editor_dir.file("tamrk.inf"), f.bytes);
        spit(tool_dir.file("tamrk.inf"), f.bytes);
        PtyOptions options;
        options.cwd = editor_dir.path();
        options.env = {{"TZ", "UTC"}};
        PtySession s(tamsetup_binary(), {}, options);
        if (f.warned) {
            ASSERT_TRUE(s.wait_for_text(" Press any key to continue.")) << s.dump();
            ASSERT_TRUE(s.wait_quiet());
            s.send("x");
        }
        ASSERT_TRUE(s.wait_for_text(" Exit and abandon  ") && s.wait_quiet()) << s.dump();
        s.send("q");
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        ASSERT_EQ(s.exit_code(), 0);

        const Outcome dump = tamrkcfg(tool_dir, {"dump"});
        ASSERT_TRUE(ran(dump, 0));
        spit(tool_dir.file("node.txt"), dump.out);
        ASSERT_TRUE(ran(tamrkcfg(tool_dir, {"load", "--force", "node.txt"}), 0));
        EXPECT_EQ(slurp(tool_dir.file("tamrk.inf")), slurp(editor_dir.file("tamrk.inf")));
        // And the text is canonical: the written file dumps to the same text.
        EXPECT_EQ(tamrkcfg(tool_dir, {"dump"}).out, dump.out);
    }
}

TEST(Tamrkcfg, HelpAndVersion) {
    TempDir dir;
    const Outcome help = tamrkcfg(dir, {"--help"});
    ASSERT_TRUE(ran(help, 0));
    EXPECT_TRUE(help.out.starts_with("Usage: tamrkcfg [-f FILE] [-n] [-v] COMMAND"));
    EXPECT_NE(help.out.find("\nExit status:\n"), std::string::npos);
    for (const char* command :
         {"dump", "load", "get", "set", "reset", "keys", "check", "diff", "edit", "new"}) {
        const Outcome own = tamrkcfg(dir, {command, "--help"});
        EXPECT_TRUE(ran(own, 0)) << command;
        EXPECT_TRUE(own.out.starts_with(std::string("Usage: tamrkcfg [-f FILE] ") + command))
            << own.out;
    }
    const Outcome version = tamrkcfg(dir, {"--version"});
    ASSERT_TRUE(ran(version, 0));
    EXPECT_EQ(version.out, "tamrkcfg (Tamsetup) 3.032\n");
}

// help2man makes a manual page of the usage text: the version and every option.
TEST(Tamrkcfg, Help2manReadsTheUsageText) {
    if (access("/usr/bin/help2man", X_OK) != 0)
        GTEST_SKIP() << "help2man is not installed (make test installs it as root)";
    TempDir dir;
    const Outcome r = run_in(dir.path(), "/usr/bin/help2man", {"--no-info", TAMRKCFG});
    ASSERT_TRUE(ran(r, 0));
    EXPECT_NE(r.out.find(".TH TAMRKCFG \"1\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tamrkcfg 3.032"), std::string::npos) << r.out;
    for (const char* wanted :
         {"\\fB\\-f\\fR, \\fB\\-\\-file\\fR", "\\fB\\-n\\fR, \\fB\\-\\-dry\\-run\\fR",
          "\\fB\\-v\\fR, \\fB\\-\\-verbose\\fR", "\\fB\\-\\-force\\fR",
          "\\fB\\-V\\fR, \\fB\\-\\-version\\fR"})
        EXPECT_NE(r.out.find(wanted), std::string::npos) << wanted;
}

// cmake --install into a scratch root (DESTDIR, so that nothing lands outside it, not even
// the help file's data directory, which is fixed at configure time): the program runs from
// there, and the man page and the completion are where man and bash look for them.
TEST(Tamrkcfg, TheInstalledProgramManPageAndCompletion) {
    TempDir root;
    const Outcome install =
        run_in(root.path(), TAMSETUP_CMAKE, {"--install", TAMSETUP_BUILD_DIR, "--prefix", "/usr"},
               "", {"DESTDIR=" + root.path()});
    ASSERT_TRUE(ran(install, 0));
    const std::string prefix = root.path() + "/usr";
    const std::string installed = prefix + "/bin/tamrkcfg";
    ASSERT_EQ(access(installed.c_str(), X_OK), 0);
    TempDir dir;
    ASSERT_TRUE(ran(run_in(dir.path(), installed, {"new"}), 0));
    const Outcome set = run_in(dir.path(), installed, {"set", "-v", "session.poll_period=9"});
    ASSERT_TRUE(ran(set, 0));
    EXPECT_EQ(set.out, "session.poll_period: 5 -> 9\n");
    EXPECT_EQ(run_in(dir.path(), installed, {"get", "session.poll_period"}).out, "9\n");

    const std::string man = slurp(prefix + "/share/man/man1/tamrkcfg.1");
    EXPECT_TRUE(man.starts_with(".TH TAMRKCFG 1")) << man.substr(0, 40);
    for (const char* command :
         {"dump", "load", "get", "set", "reset", "keys", "check", "diff", "edit", "new"})
        EXPECT_NE(man.find(std::string(".B ") + command), std::string::npos) << command;

    const std::string completion = prefix + "/share/bash-completion/completions/tamrkcfg";
    ASSERT_EQ(access(completion.c_str(), R_OK), 0);
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
    const std::string script = "PATH=" + prefix + "/bin:$PATH; source " + completion +
                               "\ncomplete() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                               "COMPREPLY=(); _tamrkcfg; printf '%s ' \"${COMPREPLY[@]}\"; "
                               "echo; }\n"
                               "complete tamrkcfg re\ncomplete tamrkcfg get schedule.mon\n"
                               "complete tamrkcfg -f x set session.mo\n";
    const Outcome bash = run_in(dir.path(), "/bin/bash", {"-c", script});
    ASSERT_TRUE(ran(bash, 0));
    EXPECT_EQ(bash.out, "reset \n"
                        "schedule.monday.page schedule.monday.quiet schedule.monday.alarm "
                        "schedule.monday.reserved schedule.monday \n"
                        "session.mouse= \n");
}

} // namespace
