// tamrkcfg's writing commands as scripts and configuration management meet them: what
// they write and report, edit with a file that goes away under the editor, and values
// stored beside the paths.
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;

void script(const std::string& path, const std::string& body) {
    spit(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

ProcessResult tamrkcfg(const TempDir& dir, const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
    ProcessOptions options;
    options.cwd = dir.path();
    options.env = std::move(env);
    options.env.emplace_back("TMPDIR", dir.path());
    options.timeout_ms = 20000;
    return run_process(TAMRKCFG, args, options);
}

::testing::AssertionResult ran(const ProcessResult& run, int status) {
    if (run.exit_code == status) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << run.exit_code << " (expected " << status
                                         << ")\nstdout: " << run.out << "\nstderr: " << run.err;
}

// The editor goes on while the file is taken away or shut off: edit must not make the file
// again from the text (that would put every key the text did not change back over whatever
// became of the file); it writes nothing, keeps the text and exits 3.
TEST(TamrkcfgWrites, EditOfAFileGoneOrShutOffWhileTheEditorIsOpenExits3) {
    struct Case {
        const char* what;
        const char* meanwhile; // shell commands run by the editor on tamrk.inf
        bool needs_unprivileged;
    };
    const Case cases[] = {
        {"deleted", "rm tamrk.inf\n", false},
        {"made unreadable", "chmod 000 tamrk.inf\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        // The scratch text's place: anyone may make files there, and only remove their own.
        const std::string scratch = dir.file("scratch");
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        chmod(scratch.c_str(), 01777);
        ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
        chmod(dir.file("tamrk.inf").c_str(), 0666);
        // Root reads whatever the bits say: the edit runs as nobody, who owns the file.
        if (c.needs_unprivileged && geteuid() == 0 &&
            chown(dir.file("tamrk.inf").c_str(), 65534, 65534) != 0)
            FAIL() << "can't give the file to nobody";
        script(dir.file("editor.sh"),
               "sed -i 's/^session.poll_period = .*/session.poll_period = 9/' \"$1\"\n" +
                   std::string(c.meanwhile));
        ProcessOptions options;
        options.cwd = dir.path();
        options.env = {{"VISUAL", dir.file("editor.sh")}, {"TMPDIR", scratch}};
        std::vector<std::string> command = {TAMRKCFG, "edit"};
        if (c.needs_unprivileged && geteuid() == 0) {
            const std::string why = why_not_unprivileged(dir.file("tamrk.inf"));
            if (!why.empty()) {
                std::printf("skipped %s: %s\n", c.what, why.c_str());
                continue;
            }
            command = as_unprivileged(TAMRKCFG, {"edit"});
        }
        const ProcessResult edit = run_process(
            command[0], std::vector<std::string>(command.begin() + 1, command.end()), options);
        EXPECT_TRUE(ran(edit, 3));
        EXPECT_NE(edit.err.find("changed on disk meanwhile; nothing written"), std::string::npos)
            << edit.err;
        EXPECT_NE(edit.err.find("your text is kept in "), std::string::npos) << edit.err;
        if (std::string(c.what) == "deleted")
            EXPECT_NE(access(dir.file("tamrk.inf").c_str(), F_OK), 0) << "the file was made again";
        else
            EXPECT_EQ(slurp(dir.file("tamrk.inf")).size(), 396u);
    }
}

// The byte after the paths named together with other keys, a path among them that moves
// it: the value given is the one stored, wherever the byte lands.
TEST(TamrkcfgWrites, SetOfTheByteAfterThePathsWithOtherKeys) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "files.abort=C:\\A\\Longer.Abt",
                                   "reserved.after_paths=05", "session.poll_period=8"}),
                    0));
    EXPECT_EQ(
        tamrkcfg(dir, {"get", "reserved.after_paths", "session.poll_period", "files.abort"}).out,
        "05\n8\n\"C:\\A\\Longer.Abt\"\n");
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x05');
    ASSERT_TRUE(
        ran(tamrkcfg(dir, {"set", "reserved.after_paths=7f", "colors.menu.border=0x1f"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "reserved.after_paths"}).out, "7F\n");
}

// A color of 0xFF is one byte, 0xFF, and its high byte 0: written so, dumped so.
TEST(TamrkcfgWrites, AColorOf0xFFIsWrittenAs0xFF) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(
        ran(tamrkcfg(dir, {"set", "colors.menu.border=0xFF", "colors.chat.label=0xfe"}), 0));
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(uint8_t(bytes[4]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[5]), 0x00);
    const std::string dump = tamrkcfg(dir, {"dump"}).out;
    EXPECT_NE(dump.find("\ncolors.menu.border = 0xFF  # white on white\n"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\ncolors.chat.label = 0xFE  # yellow on white\n"), std::string::npos);
    EXPECT_EQ(tamrkcfg(dir, {"get", "colors.menu.border"}).out, "0xFF\n");
}

// The lines of a text form that give a key, by key.
std::map<std::string, std::string> key_lines(const std::string& text) {
    std::map<std::string, std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        lines[key] = line;
    }
    return lines;
}

// The value a dump line gives, without its comment.
std::string value_of_line(const std::string& line) {
    std::string value = line.substr(line.find(" = ") + 3);
    const size_t comment = value.find("  # ");
    return comment == std::string::npos ? value : value.substr(0, comment);
}

// A settings file as other programs may leave one: mostly of this program's layout, of
// any length, with paths of random bytes, stored empty or cut by the end.
std::string random_settings(std::mt19937& random) {
    const size_t sizes[] = {843, 396, 400, 600, size_t(330 + random() % 514)};
    std::string bytes(sizes[random() % 5], '\0');
    for (char& byte : bytes) byte = char(random() % 3 ? random() % 96 + 32 : 0);
    const unsigned versions[] = {3032, 3032, 3021, 3025, 3010};
    const unsigned version = versions[random() % 5];
    bytes[0] = char(version & 0xFF);
    bytes[1] = char(version >> 8);
    for (int word = 314; word < 330; word += 2) {
        const unsigned offset = random() % 3 ? random() % 200 : 0;
        bytes[size_t(word)] = char(offset & 0xFF);
        bytes[size_t(word + 1)] = char(offset >> 8);
    }
    return bytes;
}

// Keys and values for a change: lines of another file's dump, and now and then a path
// given empty or the value the file has already.
std::string random_text(std::mt19937& random, const std::string& other_dump,
                        const std::string& own_dump) {
    std::string text = "# tamrk settings, text form 1\n";
    const auto other = key_lines(other_dump), own = key_lines(own_dump);
    for (const auto& [key, line] : other) {
        const unsigned pick = random() % 6;
        if (pick == 0)
            text += line + "\n";
        else if (pick == 1 && key.starts_with("files.") && key != "files.task_number")
            text += key + " = \"\"\n";
        else if (pick == 2 && own.count(key))
            text += own.at(key) + "\n";
    }
    return text;
}

// One rule for -n, -v and the write: a write happens exactly when a byte would change, -n
// says so by its status, -v prints a line exactly then, and its lines name every key whose
// value changes (with the value before and after as dump shows them), "rewritten" only for
// keys whose value reads the same; a second run changes nothing and prints nothing.
TEST(TamrkcfgWrites, DryRunVerboseAndTheWriteAgreeOverRandomFilesAndTexts) {
    std::mt19937 random(2112);
    TempDir dir;
    const std::string path = dir.file("tamrk.inf");
    int written = 0, rewritten = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        spit(path, random_settings(random));
        const std::string other_dump = [&] {
            spit(dir.file("other.inf"), random_settings(random));
            return tamrkcfg(dir, {"-f", "other.inf", "dump"}).out;
        }();
        const std::string before = slurp(path);
        const std::string dump_before = tamrkcfg(dir, {"dump"}).out;
        spit(dir.file("change.txt"), random_text(random, other_dump, dump_before));
        // The text over the defaults, as a node's settings are made from shared texts.
        const std::vector<std::string> load = {"load",   "--force", "--any-value",
                                               "--base", "default", "change.txt"};
        std::vector<std::string> dry = load, verbose = load;
        dry.insert(dry.begin() + 1, "-n");
        verbose.insert(verbose.begin() + 1, "-v");
        const ProcessResult would = tamrkcfg(dir, dry);
        ASSERT_TRUE(would.exit_code == 0 || would.exit_code == 1) << would.err;
        EXPECT_EQ(slurp(path), before);
        const ProcessResult run = tamrkcfg(dir, verbose);
        ASSERT_TRUE(ran(run, 0));
        const bool changed = slurp(path) != before;
        EXPECT_EQ(changed, would.exit_code == 1);
        EXPECT_EQ(changed, !run.out.empty()) << run.out;
        written += changed;
        // Each key whose value reads differently is named, old and new as dump shows them.
        const auto was = key_lines(dump_before), now = key_lines(tamrkcfg(dir, {"dump"}).out);
        const auto named = key_lines([&] {
            std::string lines;
            std::istringstream in(run.out);
            for (std::string line; std::getline(in, line);) {
                const size_t colon = line.find(": ");
                if (colon != std::string::npos)
                    lines += line.substr(0, colon) + " = " + line.substr(colon + 2) + "\n";
            }
            return lines;
        }());
        for (const auto& [key, line] : now) {
            const bool differs = value_of_line(was.at(key)) != value_of_line(line);
            if (differs) {
                ASSERT_TRUE(named.count(key)) << key << "\n" << run.out;
                EXPECT_EQ(value_of_line(named.at(key)),
                          value_of_line(was.at(key)) + " -> " + value_of_line(line));
            } else if (named.count(key)) {
                EXPECT_EQ(value_of_line(named.at(key)), "rewritten") << key;
                ++rewritten;
            }
        }
        const ProcessResult again = tamrkcfg(dir, verbose);
        ASSERT_TRUE(ran(again, 0));
        EXPECT_EQ(again.out, "");

        dry[dry.size() - 1] = "change.txt";
        EXPECT_TRUE(ran(tamrkcfg(dir, dry), 0));
    }
    // The rounds met both kinds of change.
    EXPECT_GT(written, 10);
    EXPECT_GT(rewritten, 0);
}

// A path stored empty reads as its default: setting it empty again changes no byte, and
// -v, -n and the write all say so; setting the default it reads as changes its bytes.
TEST(TamrkcfgWrites, APathSetEmptyTwiceIsNoChange) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ProcessResult first = tamrkcfg(dir, {"set", "-v", "files.abort="});
    ASSERT_TRUE(ran(first, 0));
    EXPECT_EQ(first.out, "files.abort: rewritten\n");
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    const ProcessResult again = tamrkcfg(dir, {"set", "-v", "files.abort="});
    ASSERT_TRUE(ran(again, 0));
    EXPECT_EQ(again.out, "");
    EXPECT_TRUE(ran(tamrkcfg(dir, {"set", "-n", "files.abort="}), 0));
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes);
    const ProcessResult back = tamrkcfg(dir, {"set", "-v", "files.abort=Tamrk.Abt"});
    EXPECT_EQ(back.out, "files.abort: rewritten\n");
}

// An editor that never mends the text (a script, an editor that fails to save): with no
// person at a terminal, the first text with errors ends the command at once, status 2,
// the errors on standard error, the text kept in a file it names; the editor ran once.
TEST(TamrkcfgWrites, EditWithNobodyToAnswerEndsAtTheFirstError) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    script(dir.file("editor.sh"),
           "echo run >> \"$(dirname \"$0\")/runs\"\n"
           "sed -i 's/^session.poll_period = .*/session.poll_period = lots/' \"$1\"\n");
    const ProcessResult edit = tamrkcfg(dir, {"edit"}, {{"VISUAL", dir.file("editor.sh")}});
    EXPECT_TRUE(ran(edit, 2));
    EXPECT_EQ(slurp(dir.file("runs")), "run\n");
    EXPECT_NE(edit.err.find("tamrk.inf:"), std::string::npos);
    EXPECT_NE(edit.err.find(": session.poll_period: expected a whole number"), std::string::npos)
        << edit.err;
    const std::string mark = "your text is kept in ";
    const size_t at = edit.err.find(mark);
    ASSERT_NE(at, std::string::npos) << edit.err;
    const std::string kept =
        edit.err.substr(at + mark.size(), edit.err.find('\n', at) - at - mark.size());
    EXPECT_NE(slurp(kept).find("\nsession.poll_period = lots\n"), std::string::npos) << kept;
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes);
    EXPECT_EQ(edit.out, "");
}

// The edit as a person at a terminal has it. The editor script plays the person: round 1
// spoils two lines and gives a key twice, round 2 reads the comments it is shown.
struct TerminalEdit {
    TempDir dir;
    std::unique_ptr<PtySession> session;
    void start(const std::string& editor_body) {
        ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
        script(dir.file("editor.sh"), editor_body);
        PtyOptions options;
        options.cwd = dir.path();
        options.env = {{"VISUAL", dir.file("editor.sh")}, {"TMPDIR", dir.path()}};
        session =
            std::make_unique<PtySession>(TAMRKCFG, std::vector<std::string>{"edit", "-v"}, options);
    }
};

const char ROUND_ONE[] =
    "round=$(cat \"$(dirname \"$0\")/round\" 2>/dev/null || echo 0)\n"
    "round=$((round + 1)); echo $round > \"$(dirname \"$0\")/round\"\n"
    "if [ $round = 1 ]; then\n"
    "  sed -i -e 's/^session.poll_period = .*/session.poll_period = lots/' \\\n"
    "         -e 's/^files.help = .*/files.help = bare/' \\\n"
    "         -e 's/^files.prm = .*/&\\nsession.mouse = yes/' \"$1\"\n"
    "  exit 0\n"
    "fi\n";

TEST(TamrkcfgWrites, EditAsksBeforeItOpensAgainAndPutsEachErrorAboveItsLine) {
    TerminalEdit edit;
    // Round 2 checks what it is shown: each comment names the line just below it, and
    // the line the key was first given on, all as numbered in the file shown; then it
    // mends the text.
    edit.start(
        std::string(ROUND_ONE) +
        "check() { # the line below the comment that names key\n"
        "  c=$(grep -n \"^# error: line [0-9]*: $1:\" \"$2\" | cut -d: -f1)\n"
        "  n=$(sed -n \"${c}p\" \"$2\" | sed 's/^# error: line \\([0-9]*\\):.*/\\1/')\n"
        "  [ \"$n\" = $((c + 1)) ] || { echo \"$1: comment at $c names $n\" >&2; exit 7; }\n"
        "  sed -n \"${n}p\" \"$2\" | grep -q \"^$1 \" || { echo \"$1: line $n\" >&2; exit 7; }\n"
        "}\n"
        "check session.poll_period \"$1\"; check files.help \"$1\"\n"
        "check session.mouse \"$1\"\n"
        "first=$(sed -n 's/^# error: .*session.mouse: given twice (first on line "
        "\\([0-9]*\\)).*/\\1/p' \"$1\")\n"
        "sed -n \"${first}p\" \"$1\" | grep -q '^session.mouse = ' || { echo \"first: $first\" "
        ">&2; exit 7; }\n"
        "sed -i -e 's/^session.poll_period = .*/session.poll_period = 7/' \\\n"
        "       -e 's/^files.help = .*/files.help = \"Tamrk.Hlp\"/' \\\n"
        "       -e '0,/^session.mouse = .*/{//d}' \"$1\"\n");
    PtySession& s = *edit.session;
    ASSERT_TRUE(s.wait_for_text("Edit again? [Y/n]")) << s.dump();
    EXPECT_TRUE(s.screen_contains("session.poll_period: expected a whole number")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0) << s.dump();
    EXPECT_TRUE(s.screen_contains("session.poll_period: 5 -> 7")) << s.dump();
    EXPECT_TRUE(s.screen_contains("session.mouse: no -> yes")) << s.dump();
    EXPECT_EQ(tamrkcfg(edit.dir, {"get", "session.poll_period", "session.mouse"}).out, "7\nyes\n");
}

// Answered no, or given back unchanged after the errors: the edit is given up.
TEST(TamrkcfgWrites, EditIsGivenUpByNoOrByAnUnchangedText) {
    for (const char* answer : {"n\r", "\r"}) {
        SCOPED_TRACE(answer);
        TerminalEdit edit;
        edit.start(ROUND_ONE); // round 2 changes nothing
        PtySession& s = *edit.session;
        const std::string bytes = slurp(edit.dir.file("tamrk.inf"));
        ASSERT_TRUE(s.wait_for_text("Edit again? [Y/n]")) << s.dump();
        s.send(answer);
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 2) << s.dump();
        EXPECT_TRUE(s.screen_contains("your text is kept in " + edit.dir.path())) << s.dump();
        EXPECT_EQ(slurp(edit.dir.file("round")), std::string(answer[0] == 'n' ? "1\n" : "2\n"));
        EXPECT_EQ(slurp(edit.dir.file("tamrk.inf")), bytes);
    }
}

// A number wider than the editor's two-cell field is refused when set or loaded, naming
// the key and what the field shows, unless --any-value; a file that holds one already
// still dumps and loads back byte for byte, and check reports it.
TEST(TamrkcfgWrites, ValuesTheEditorCantShowAreRefusedWhenChanged) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    const ProcessResult refused = tamrkcfg(dir, {"set", "session.blank_minutes=100"});
    EXPECT_TRUE(ran(refused, 2));
    EXPECT_NE(refused.err.find("session.blank_minutes: 100 can't be shown by the editor's field, "
                               "which shows -9 to 99"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), bytes);
    spit(dir.file("wide.txt"), "session.poll_period = -10\n");
    EXPECT_TRUE(ran(tamrkcfg(dir, {"load", "--base", "default", "wide.txt"}), 2));
    EXPECT_TRUE(ran(tamrkcfg(dir, {"set", "session.blank_minutes=99", "files.task_number=-9"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "--any-value", "session.blank_minutes=100"}), 0));
    const ProcessResult check = tamrkcfg(dir, {"check"});
    EXPECT_TRUE(ran(check, 1));
    EXPECT_NE(check.out.find("session.blank_minutes: 100 is wider than the editor's field"),
              std::string::npos)
        << check.out;
    // Other keys change as before; the dump loads back, here and into a copy.
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.poll_period=7"}), 0));
    const std::string held = slurp(dir.file("tamrk.inf"));
    spit(dir.file("dump.txt"), tamrkcfg(dir, {"dump"}).out);
    ASSERT_TRUE(ran(tamrkcfg(dir, {"load", "dump.txt"}), 0));
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), held);
    EXPECT_TRUE(ran(tamrkcfg(dir, {"-f", "copy.inf", "load", "dump.txt"}), 2));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"-f", "copy.inf", "load", "--any-value", "dump.txt"}), 0));
    EXPECT_EQ(slurp(dir.file("copy.inf")), held);
    const std::string keys = tamrkcfg(dir, {"keys", "--describe"}).out;
    EXPECT_NE(keys.find("session.blank_minutes\n    number: -9 to 99"), std::string::npos) << keys;
}

// -n, -v and -f before the command or after it, as the man page writes them.
TEST(TamrkcfgWrites, WritingOptionsBeforeOrAfterTheCommand) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    const std::vector<std::vector<std::string>> placements = {
        {"-v", "set", "session.poll_period=6"},
        {"set", "-v", "session.poll_period=7"},
        {"set", "session.poll_period=8", "-v"},
        {"-f", "tamrk.inf", "-v", "set", "session.poll_period=9"},
        {"set", "session.poll_period=10", "-v", "-f", "tamrk.inf"},
        {"--verbose", "set", "session.poll_period=11"},
    };
    int was = 5;
    for (const auto& args : placements) {
        const ProcessResult run = tamrkcfg(dir, args);
        ASSERT_TRUE(ran(run, 0));
        const int now = was == 5 ? 6 : was + 1;
        EXPECT_EQ(run.out, "session.poll_period: " + std::to_string(was) + " -> " +
                               std::to_string(now) + "\n");
        was = now;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-n", "set", "session.poll_period=1"}, {"set", "session.poll_period=1", "-n"}}) {
        EXPECT_TRUE(ran(tamrkcfg(dir, args), 1));
        EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "11\n");
    }
    spit(dir.file("other.inf"), slurp(dir.file("tamrk.inf")));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "session.mouse=yes", "-f", "other.inf"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.mouse", "-f", "other.inf"}).out, "yes\n");
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.mouse"}).out, "no\n");
}

// Paths typed in UTF-8 are stored in code page 437, as the add-on reads them (é as 82h),
// whether given bare, quoted or in a text; dump writes the byte as %82 whatever the
// locale; a character the code page lacks is refused by name.
TEST(TamrkcfgWrites, PathsInUtf8AreStoredInCodePage437) {
    TempDir dir;
    ASSERT_TRUE(ran(tamrkcfg(dir, {"new"}), 0));
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "files.prm=c:\\caf\xC3\xA9\\bbs.prm"}), 0));
    const std::string bytes = slurp(dir.file("tamrk.inf"));
    EXPECT_NE(bytes.find(std::string("C:\\Caf\x82\\Bbs.Prm\0", 16)), std::string::npos);
    for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
        ProcessOptions options;
        options.cwd = dir.path();
        options.env = {{"LC_ALL", locale}, {"LANG", locale}};
        EXPECT_EQ(run_process(TAMRKCFG, {"get", "files.prm"}, options).out,
                  "\"C:\\Caf%82\\Bbs.Prm\"\n")
            << locale;
    }
    ASSERT_TRUE(ran(tamrkcfg(dir, {"set", "files.help=\"\xC3\x9C"
                                          "ber.Hlp\""}),
                    0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "files.help"}).out, "\"%9ABer.Hlp\"\n");
    spit(dir.file("node.txt"),
         "files.abort = \"D:\\\\\xC3\xB1.Abt\"  # \xE2\x82\xAC in a comment\n");
    ASSERT_TRUE(ran(tamrkcfg(dir, {"load", "--base", "tamrk.inf", "node.txt"}), 0));
    EXPECT_EQ(tamrkcfg(dir, {"get", "files.abort"}).out, "\"D:\\\\%A4.Abt\"\n");
    // The euro sign has no place in code page 437.
    const std::string before = slurp(dir.file("tamrk.inf"));
    const ProcessResult euro = tamrkcfg(dir, {"set", "files.prm=C:\\\xE2\x82\xAC"});
    EXPECT_TRUE(ran(euro, 2));
    EXPECT_NE(euro.err.find("files.prm: the character \xE2\x82\xAC (U+20AC) has no place in "
                            "code page 437"),
              std::string::npos)
        << euro.err;
    spit(dir.file("euro.txt"), "files.block = \"\xE2\x82\xAC\"\n");
    const ProcessResult load = tamrkcfg(dir, {"load", "--base", "tamrk.inf", "euro.txt"});
    EXPECT_TRUE(ran(load, 2));
    EXPECT_NE(load.err.find("euro.txt:1: files.block: the character"), std::string::npos)
        << load.err;
    EXPECT_EQ(slurp(dir.file("tamrk.inf")), before);
}

} // namespace
