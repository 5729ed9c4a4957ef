// tamrkcfg's scratch texts and its messages, run as the built program: the text edit
// opens lives in a directory of its own, is read back by name and never through a link
// swapped in while the editor ran, and a new round's text is never written through one;
// standard input is loaded with no scratch file at all; SIGTERM and SIGHUP during edit
// keep a changed text and leave the editor's own files alone; and names and keys from a
// text or a directory never reach standard error or output with their controls raw.
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;

void script(const std::string& path, const std::string& text) {
    spit(path, "#!/bin/sh\n" + text);
    chmod(path.c_str(), 0755);
}

// A run of tamrkcfg in dir, in a process group of its own: standard input from a file
// holding input, standard output and error into files.
struct Started {
    pid_t pid = -1;
    std::string out_path, err_path;
    int status = 0; // as waitpid gave it
    std::string out, err;
};

Started start(const std::string& dir, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::string& input = "",
              bool ignoring_hangups = false) {
    Started run;
    const std::string in = dir + "/.stdin";
    run.out_path = dir + "/.stdout";
    run.err_path = dir + "/.stderr";
    spit(in, input);
    run.pid = fork();
    if (run.pid == 0) {
        setpgid(0, 0);
        if (ignoring_hangups) signal(SIGHUP, SIG_IGN); // as nohup starts a program
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int fds[3] = {open(in.c_str(), O_RDONLY),
                            open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                            open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
        for (int i = 0; i < 3; ++i) dup2(fds[i], i);
        for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv = {const_cast<char*>(TAMRKCFG.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TAMRKCFG.c_str(), argv.data());
        _exit(127);
    }
    setpgid(run.pid, run.pid);
    return run;
}

void finish(Started& run) {
    while (waitpid(run.pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    run.out = slurp(run.out_path);
    run.err = slurp(run.err_path);
    unlink(run.out_path.c_str());
    unlink(run.err_path.c_str());
}

Started run(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& input = "") {
    Started r = start(dir, args, env, input);
    finish(r);
    return r;
}

int exit_code(const Started& r) {
    return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
}

bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

// The names in a directory, "." and ".." left out, hidden ones included.
std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string value_of(const std::string& dir, const std::string& key) {
    return run(dir, {"get", key}).out;
}

// A settings file, a private $TMPDIR for the scratch texts, and a file of someone else's
// that a link swapped in would lead to.
struct EditSetup {
    TempDir dir;
    std::string tmp = dir.file("tmp");
    std::string victim = dir.file("victim.txt");
    const std::string victim_text = "# tamrk settings, text form 1\nsession.poll_period = 44\n";
    EditSetup() {
        EXPECT_EQ(exit_code(run(dir.path(), {"new"})), 0);
        EXPECT_EQ(mkdir(tmp.c_str(), 0700), 0);
        spit(victim, victim_text);
    }
    // The one scratch directory in tmp.
    std::string scratch_dir() const {
        const std::vector<std::string> names = names_in(tmp);
        return names.size() == 1 ? tmp + "/" + names[0] : "";
    }
};

// The editor saves a change; while edit is held, the test swaps the text's name for a link
// to another file: at the read back (the link must not be followed), or before a second
// round's text is made (nothing may be written through the link). The second round comes
// only when a person asks for it at a terminal: that case runs in a pseudo-terminal.
TEST(TamrkcfgScratch, ALinkSwappedInForTheTextIsNeitherReadNorWrittenThrough) {
    struct Case {
        const char* moment;
        const char* editor; // the editor's script after #!/bin/sh
        int status;
        const char* poll_period; // afterwards
        const char* error;       // on standard error, or ""
    };
    const Case cases[] = {
        {"read", "sed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\n", 2, "5\n",
         "a symbolic link now; not followed"},
        // The first round saves a bad value; the second (with the errors in it) mends it.
        {"write",
         "if grep -q '^# error' \"$1\"; then v=7; else v=lots; fi\n"
         "sed -i \"s/^session.poll_period = .*/session.poll_period = $v/\" \"$1\"\n",
         0, "7\n", ""},
    };
    for (const Case& c : cases) {
        EditSetup s;
        script(s.dir.file("editor.sh"), c.editor);
        const std::string mark = s.dir.file("held");
        const bool at_terminal = std::string(c.moment) == "write";
        std::unique_ptr<PtySession> terminal;
        Started edit;
        if (at_terminal) {
            PtyOptions options;
            options.cwd = s.dir.path();
            options.env = {{"VISUAL", s.dir.file("editor.sh")},
                           {"TMPDIR", s.tmp},
                           {"TAMRKCFG_TEST_SCRATCH_HOLD", c.moment},
                           {"TAMRKCFG_TEST_SCRATCH_HELD_MARK", mark}};
            terminal =
                std::make_unique<PtySession>(TAMRKCFG, std::vector<std::string>{"edit"}, options);
            ASSERT_TRUE(terminal->wait_for_text("Edit again? [Y/n]")) << terminal->dump();
            terminal->send("y\r");
        } else {
            edit = start(s.dir.path(), {"edit"},
                         {"VISUAL=" + s.dir.file("editor.sh"), "TMPDIR=" + s.tmp,
                          std::string("TAMRKCFG_TEST_SCRATCH_HOLD=") + c.moment,
                          "TAMRKCFG_TEST_SCRATCH_HELD_MARK=" + mark});
        }
        ASSERT_TRUE(wait_for_file(mark)) << c.moment << ": edit was never held";
        const std::string text = s.scratch_dir() + "/tamrkcfg-edit.txt";
        ASSERT_EQ(unlink(text.c_str()), 0) << c.moment << ": " << text;
        ASSERT_EQ(symlink(s.victim.c_str(), text.c_str()), 0) << c.moment;
        unlink(mark.c_str());
        std::string err;
        int status = -1;
        if (terminal) {
            EXPECT_TRUE(terminal->wait_exit()) << terminal->dump();
            status = terminal->exit_code();
            err = terminal->dump();
        } else {
            finish(edit);
            status = exit_code(edit);
            err = edit.err;
        }
        EXPECT_EQ(status, c.status) << c.moment << ": " << err;
        EXPECT_EQ(slurp(s.victim), s.victim_text) << c.moment << ": written through the link";
        EXPECT_EQ(value_of(s.dir.path(), "session.poll_period"), c.poll_period) << c.moment;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.moment << ": " << err;
        // Whatever the name held at the end, the scratch directory is gone with it.
        EXPECT_EQ(names_in(s.tmp), std::vector<std::string>{}) << c.moment;
    }
}

// An editor that replaces the file (sed -i writes a new one and renames it over the old):
// the text is read back by name, so the edit is what gets written.
TEST(TamrkcfgScratch, AnEditorThatReplacesTheFileIsReadBack) {
    EditSetup s;
    const Started edit =
        run(s.dir.path(), {"edit", "-v"},
            {"EDITOR=stat -c '%a %U' \"$(dirname \"$1\")\" \"$1\" > " + s.dir.file("modes") +
                 " && sed -i 's/^session.poll_period = .*/session.poll_period = 12/'",
             "TMPDIR=" + s.tmp});
    EXPECT_EQ(exit_code(edit), 0) << edit.err;
    EXPECT_EQ(edit.out, "session.poll_period: 5 -> 12\n");
    // The directory and the text are the user's alone.
    const std::string modes = slurp(s.dir.file("modes"));
    EXPECT_EQ(modes.substr(0, 4), "700 ") << modes;
    EXPECT_NE(modes.find("\n600 "), std::string::npos) << modes;
    EXPECT_EQ(value_of(s.dir.path(), "session.poll_period"), "12\n");
    EXPECT_EQ(names_in(s.tmp), std::vector<std::string>{});
}

// Settings on standard input (-f -, and diff's -) are loaded from what was read, through no
// scratch file: with a $TMPDIR that doesn't exist, and one whose every new file the test
// could swap, the value printed is standard input's.
TEST(TamrkcfgScratch, StandardInputIsLoadedWithoutAScratchFile) {
    TempDir dir;
    ASSERT_EQ(exit_code(run(dir.path(), {"new"})), 0);
    ASSERT_EQ(exit_code(run(dir.path(), {"set", "session.poll_period=23"})), 0);
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    spit(dir.file("b.txt"), "# tamrk settings, text form 1\nsession.poll_period = 5\n");
    const std::string nowhere = "TMPDIR=" + dir.file("no-such-directory");
    const Started get =
        run(dir.path(), {"-f", "-", "get", "session.poll_period"}, {nowhere}, bytes);
    EXPECT_EQ(exit_code(get), 0) << get.err;
    EXPECT_EQ(get.out, "23\n");
    const Started diff = run(dir.path(), {"diff", "-", "b.txt"}, {nowhere}, bytes);
    EXPECT_EQ(exit_code(diff), 1) << diff.err;
    EXPECT_EQ(diff.out, "session.poll_period: 23 -> 5\n");
    const Started check = run(dir.path(), {"-f", "-", "check"}, {nowhere}, bytes);
    EXPECT_EQ(exit_code(check), 0) << check.err << check.out;
}

// Where others may rename the scratch directory away and put their own at its name (a
// $TMPDIR that others may write, with no sticky bit), the editor is not started on that
// name: edit says why and leaves nothing behind.
TEST(TamrkcfgScratch, EditRefusesATmpdirOthersMayRenameIn) {
    EditSetup s;
    chmod(s.tmp.c_str(), 0777);
    script(s.dir.file("editor.sh"), "touch \"$0.ran\"\n");
    const Started edit =
        run(s.dir.path(), {"edit"}, {"VISUAL=" + s.dir.file("editor.sh"), "TMPDIR=" + s.tmp});
    EXPECT_EQ(exit_code(edit), 2);
    EXPECT_EQ(edit.err, "tamrkcfg: edit: no safe place for the text: " + s.tmp +
                            ": others may write in it, and it has no sticky bit (set TMPDIR "
                            "to a directory only its owner can write)\n");
    EXPECT_NE(access(s.dir.file("editor.sh.ran").c_str(), F_OK), 0) << "the editor ran";
    EXPECT_EQ(names_in(s.tmp), std::vector<std::string>{});
    // Sticky, as /tmp is, it serves.
    chmod(s.tmp.c_str(), 01777);
    EXPECT_EQ(exit_code(run(s.dir.path(), {"edit"},
                            {"VISUAL=" + s.dir.file("editor.sh"), "TMPDIR=" + s.tmp})),
              0);
    EXPECT_EQ(access(s.dir.file("editor.sh.ran").c_str(), F_OK), 0);
}

// SIGTERM or SIGHUP while the editor is open, to tamrkcfg alone (the editor goes on until
// the user leaves it) or to the whole process group, as a hang-up sends it (the editor
// ends at once, as vim does, leaving its swap file): tamrkcfg waits for the editor, writes
// nothing, keeps a changed text and names it, removes its own scratch text, leaves the
// editor's swap file (and the directory holding it), and ends by the signal.
TEST(TamrkcfgScratch, AnEndingSignalDuringEditKeepsAChangedTextAndTheEditorsFiles) {
    struct Case {
        int signal;
        bool group;   // sent to the process group, the editor too
        bool changed; // the editor saved a change
        bool swap;    // the editor left a swap file beside the text
    };
    const Case cases[] = {
        {SIGTERM, false, true, true}, {SIGHUP, true, true, true},    {SIGTERM, true, false, false},
        {SIGHUP, false, false, true}, {SIGTERM, false, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                 (c.group ? " to the group" : " alone") +
                                 (c.changed ? ", changed" : "") + (c.swap ? ", swap file" : "");
        EditSetup s;
        const std::string started = s.dir.file("started"), go = s.dir.file("go");
        std::string editor = "trap 'exit 1' TERM HUP\n";
        if (c.changed)
            editor += "sed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\n";
        if (c.swap) editor += "echo recover > \"$(dirname \"$1\")/.$(basename \"$1\").swp\"\n";
        editor += "touch " + started + "\nwhile [ ! -e " + go + " ]; do sleep 0.02; done\n";
        script(s.dir.file("editor.sh"), editor);
        Started edit =
            start(s.dir.path(), {"edit"}, {"VISUAL=" + s.dir.file("editor.sh"), "TMPDIR=" + s.tmp});
        ASSERT_TRUE(wait_for_file(started)) << what;
        ASSERT_EQ(kill(c.group ? -edit.pid : edit.pid, c.signal), 0) << what;
        // tamrkcfg waits for the editor; the editor alone ends when the user leaves it.
        if (!c.group) {
            usleep(100000);
            EXPECT_EQ(waitpid(edit.pid, nullptr, WNOHANG), 0) << what << ": did not wait";
        }
        spit(go, "");
        finish(edit);
        EXPECT_TRUE(WIFSIGNALED(edit.status) && WTERMSIG(edit.status) == c.signal)
            << what << ": status " << edit.status << "\n"
            << edit.err;
        // (A shell running the editor may say first what ended its child.)
        EXPECT_NE(edit.err.find(std::string("tamrkcfg: edit: ended by ") +
                                (c.signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                "; nothing written\n"),
                  std::string::npos)
            << what << ": " << edit.err;
        EXPECT_EQ(value_of(s.dir.path(), "session.poll_period"), "5\n") << what;

        const std::string scratch = s.scratch_dir();
        std::vector<std::string> left;
        if (c.swap) left.push_back(".tamrkcfg-edit.txt.swp");
        if (c.changed) left.push_back("tamrkcfg-kept.txt");
        if (left.empty()) {
            EXPECT_EQ(names_in(s.tmp), std::vector<std::string>{}) << what;
            continue;
        }
        ASSERT_NE(scratch, "") << what;
        EXPECT_EQ(names_in(scratch), left) << what;
        EXPECT_EQ(edit.err.find("tamrkcfg: " + scratch +
                                ": left in place, with the editor's own files in it\n") !=
                      std::string::npos,
                  c.swap)
            << what << ": " << edit.err;
        if (c.swap) {
            EXPECT_EQ(slurp(scratch + "/.tamrkcfg-edit.txt.swp"), "recover\n") << what;
        }
        const std::string kept = scratch + "/tamrkcfg-kept.txt";
        EXPECT_EQ(edit.err.find("tamrkcfg: your text is kept in " + kept + "\n") !=
                      std::string::npos,
                  c.changed)
            << what << ": " << edit.err;
        if (c.changed) {
            EXPECT_NE(slurp(kept).find("\nsession.poll_period = 9\n"), std::string::npos) << what;
        }
    }
}

// A hang-up that the parent has tamrkcfg ignore (nohup) stays ignored during edit: the
// text saved after it is written as usual.
TEST(TamrkcfgScratch, AHangUpIgnoredByTheParentStaysIgnoredDuringEdit) {
    EditSetup s;
    const std::string started = s.dir.file("started"), go = s.dir.file("go");
    script(s.dir.file("editor.sh"),
           "sed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\ntouch " +
               started + "\nwhile [ ! -e " + go + " ]; do sleep 0.02; done\n");
    Started edit = start(s.dir.path(), {"edit"},
                         {"VISUAL=" + s.dir.file("editor.sh"), "TMPDIR=" + s.tmp}, "", true);
    ASSERT_TRUE(wait_for_file(started));
    ASSERT_EQ(kill(edit.pid, SIGHUP), 0);
    usleep(50000);
    spit(go, "");
    finish(edit);
    EXPECT_EQ(exit_code(edit), 0) << edit.status << ": " << edit.err;
    EXPECT_EQ(value_of(s.dir.path(), "session.poll_period"), "9\n");
    EXPECT_EQ(names_in(s.tmp), std::vector<std::string>{});
}

// A key holding an escape sequence, from a text given to diff, load and edit, and a file
// name holding one given to check, get, edit and set: what reaches standard error (and
// check's findings on standard output) has every control written as %XX, never raw.
TEST(TamrkcfgScratch, KeysAndNamesFromOutsideReachNoStreamWithTheirControlsRaw) {
    TempDir dir;
    const std::string key = "\x1b]0;owned\x07\x1b[31m\xc2\x9b\x9b";
    const std::string shown = "%1B]0;owned%07%1B[31m%C2%9B%9B";
    spit(dir.file("evil.txt"), "# tamrk settings, text form 1\n" + key + " = 1\n");
    spit(dir.file("b.txt"), "# tamrk settings, text form 1\n");
    const std::string name = "node\x1b[2J.inf", shown_name = "node%1B[2J.inf";
    ASSERT_EQ(exit_code(run(dir.path(), {"-f", name, "new"})), 0);
    const std::string long_name = "long\x1b[2J.inf", shown_long_name = "long%1B[2J.inf";
    spit(dir.file(long_name), std::string(900, 'x')); // longer than a settings file
    // edit: a key with an escape sequence is saved; with nobody at a terminal to ask, the
    // edit ends there, naming it escaped, and the text kept has its error comment escaped.
    script(dir.file("editor.sh"), "printf '\\033]0;owned\\007 = 1\\n' >> \"$1\"\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string expected; // on standard error, or standard output for check
    };
    const Case cases[] = {
        {{"diff", "evil.txt", "b.txt"}, 2, "tamrkcfg: evil.txt:2: " + shown + ": unknown key\n"},
        {{"load", "--base", "default", "evil.txt"},
         2,
         "tamrkcfg: evil.txt:2: " + shown + ": unknown key\n"},
        {{"-f", long_name, "check"}, 1, shown_long_name + ": file: 900 bytes"},
        {{"-f", name + ".gone", "get", "session"}, 2, "tamrkcfg: " + shown_name + ".gone: "},
        {{"-f", name, "edit"}, 2, "tamrkcfg: " + shown_name + ": nothing written\n"},
        {{"set", key + "=1"}, 2, "tamrkcfg: " + shown + ": unknown key\n"},
        {{"get", key}, 2, "tamrkcfg: " + shown + ": unknown key\n"},
        {{"set", key}, 2, "tamrkcfg: set: " + shown + ": expected KEY=VALUE\n"},
        {{key}, 2, "tamrkcfg: unknown command " + shown + "\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " " + c.args.back();
        const Started r =
            run(dir.path(), c.args, {"VISUAL=" + dir.file("editor.sh"), "TMPDIR=" + dir.path()});
        EXPECT_EQ(exit_code(r), c.status) << what << ": " << r.err;
        const std::string both = r.err + r.out;
        EXPECT_EQ(both.find_first_of("\x1b\x07\x9b"), std::string::npos) << what << ": " << both;
        EXPECT_NE(both.find(c.expected), std::string::npos) << what << ": " << both;
        const std::string mark = "your text is kept in ";
        if (c.args.back() != "edit" || r.err.find(mark) == std::string::npos) continue;
        const size_t at = r.err.find(mark) + mark.size();
        const std::string kept = slurp(r.err.substr(at, r.err.find('\n', at) - at));
        const size_t comment = kept.find("# error: line ");
        ASSERT_NE(comment, std::string::npos) << kept;
        const std::string line = kept.substr(comment, kept.find('\n', comment) - comment);
        EXPECT_TRUE(line.ends_with(": %1B]0;owned%07: unknown key")) << line;
    }
}

} // namespace
