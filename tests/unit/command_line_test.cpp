// The command line: which file is edited, what is printed, and the exit code, for a table
// of command lines; and names longer than 63 characters, used whole or refused, never cut.
#include "settings/working_vars.h"
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A command line as main gets it, the program name first.
struct Argv {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
        strings.insert(strings.begin(), "tamsetup");
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(strings.size()); }
    char** argv() { return pointers.data(); }
};

// What answer_command_line printed on each stream, and its answer.
struct Answer {
    int code;
    std::string out, err;
};

Answer answer(std::vector<std::string> args) {
    Argv a(std::move(args));
    char *out_text = nullptr, *err_text = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE* out = open_memstream(&out_text, &out_size);
    FILE* err = open_memstream(&err_text, &err_size);
    Answer result{answer_command_line(a.argc(), a.argv(), out, err), "", ""};
    std::fclose(out);
    std::fclose(err);
    result.out.assign(out_text, out_size);
    result.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return result;
}

// settings_name after read_command_line, starting from a buffer full of leftovers of an
// earlier, longer name.
std::string name_read(std::vector<std::string> args) {
    std::memset(settings_name, 'z', sizeof settings_name);
    settings_name[0] = '\0';
    Argv a(std::move(args));
    read_command_line(a.argc(), a.argv());
    return settings_name;
}

void expect_rest_cleared(size_t from) {
    for (size_t i = from; i < sizeof settings_name; ++i)
        ASSERT_EQ(settings_name[i], '\0') << "at " << i;
}

enum Printed { NOTHING, USAGE, VERSION };

struct Case {
    std::vector<std::string> args;
    Printed printed;
    const char* file; // the file edited: "" for the default name
};

const Case cases[] = {
    {{}, NOTHING, ""},
    // The help and version spellings, alone, after a name, and the first of the two wins.
    {{"--help"}, USAGE, ""},
    {{"-h"}, USAGE, ""},
    {{"-?"}, USAGE, ""},
    {{"/?"}, USAGE, ""},
    {{"--version"}, VERSION, ""},
    {{"a.inf", "--help"}, USAGE, ""},
    {{"-x", "--version", "a.inf"}, VERSION, ""},
    {{"--version", "-h"}, VERSION, ""},
    {{"-h", "--version"}, USAGE, ""},
    // Near spellings are switches like any other: accepted and ignored.
    {{"--helpme"}, NOTHING, ""},
    {{"-help"}, NOTHING, ""},
    {{"-v"}, NOTHING, ""},
    {{"/h"}, NOTHING, ""},
    {{"--ver"}, NOTHING, ""},
    // Switches around names; the last name counts.
    {{"/x", "-q"}, NOTHING, ""},
    {{"a.inf"}, NOTHING, "a.inf"},
    {{"-x", "a.inf", "/y"}, NOTHING, "a.inf"},
    {{"a.inf", "b.inf"}, NOTHING, "b.inf"},
    {{"short.inf", "-", "/"}, NOTHING, "short.inf"},
    // Relative names.
    {{"bbs/tamrk.inf"}, NOTHING, "bbs/tamrk.inf"},
    {{"../tamrk.inf"}, NOTHING, "../tamrk.inf"},
    {{"./-x.inf"}, NOTHING, "./-x.inf"},
    // Absolute names: a second "/" makes a name of an argument that begins with "/".
    {{"/srv/bbs/tamrk.inf"}, NOTHING, "/srv/bbs/tamrk.inf"},
    {{"-x", "/srv/bbs/tamrk.inf", "/y"}, NOTHING, "/srv/bbs/tamrk.inf"},
    {{"/srv/"}, NOTHING, "/srv/"},
    {{"//tamrk.inf"}, NOTHING, "//tamrk.inf"},
    // A file in the root directory: a switch when written plainly, a name as /./ or
    // after "--".
    {{"/tamrk.inf"}, NOTHING, ""},
    {{"/./tamrk.inf"}, NOTHING, "/./tamrk.inf"},
    {{"--", "/tamrk.inf"}, NOTHING, "/tamrk.inf"},
    // "--" ends the switches: every later argument is a name, "--" and help spellings too.
    {{"--", "-x.inf"}, NOTHING, "-x.inf"},
    {{"--", "--help"}, NOTHING, "--help"},
    {{"--", "/?"}, NOTHING, "/?"},
    {{"--", "--"}, NOTHING, "--"},
    {{"a.inf", "--", "-b.inf", "c.inf"}, NOTHING, "c.inf"},
    {{"--", "a.inf", "--version"}, NOTHING, "--version"},
    {{"--version", "--", "a.inf"}, VERSION, ""},
};

TEST(CommandLine, TableOfCommandLines) {
    const Answer usage = answer({"--help"});
    ASSERT_EQ(usage.out.rfind("Usage: tamsetup [SWITCH]... [FILE]\n", 0), 0u) << usage.out;
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Answer a = answer(c.args);
        EXPECT_EQ(a.err, "");
        if (c.printed == NOTHING) {
            EXPECT_EQ(a.code, -1);
            EXPECT_EQ(a.out, "");
            const std::string name = name_read(c.args);
            EXPECT_EQ(name, c.file);
            if (*c.file) expect_rest_cleared(name.size());
        } else {
            EXPECT_EQ(a.code, 0);
            // The whole usage text; the version's first line and the start of its second.
            const std::string start = c.printed == USAGE ? usage.out : "tamsetup 3.032\nBuilt on ";
            EXPECT_EQ(a.out.substr(0, c.printed == USAGE ? std::string::npos : start.size()),
                      start);
        }
    }
}

TEST(CommandLine, VersionNamesTheBuildDate) {
    const Answer a = answer({"--version"});
    EXPECT_EQ(a.code, 0);
    // "Built on Mmm dd yyyy", the about box's date.
    ASSERT_EQ(a.out.size(), std::string("tamsetup 3.032\nBuilt on Dec 25 2026\n").size()) << a.out;
    EXPECT_EQ(a.out.substr(0, 24), "tamsetup 3.032\nBuilt on ");
    EXPECT_EQ(a.out.back(), '\n');
}

TEST(CommandLine, UsageTextNamesEveryRule) {
    const std::string text = answer({"-h"}).out;
    for (const char* part : {"-h, -?, /?, --help", "--version", "--  ", "/./tamrk.inf",
                             "/srv/bbs/tamrk.inf", "the last one counts", "tamrk.inf in the"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Lines of a terminal's width, for help2man and for reading.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    EXPECT_EQ(start, text.size()) << "ends with a line end";
}

TEST(CommandLine, TextThatCannotBeWrittenIsAFailure) {
    FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    char* err_text = nullptr;
    size_t err_size = 0;
    FILE* err = open_memstream(&err_text, &err_size);
    for (const char* arg : {"--help", "--version"}) {
        Argv a({arg});
        EXPECT_EQ(answer_command_line(a.argc(), a.argv(), full, err), 1) << arg;
        std::clearerr(full);
    }
    std::fclose(err);
    EXPECT_NE(std::string(err_text, err_size).find("could not be written"), std::string::npos);
    std::free(err_text);
    std::fclose(full);
}

// The longest name settings_name holds is used whole; one more character and the name is
// refused with a message and exit code 2, and settings_name is left alone: a cut name
// would be another file's.
TEST(CommandLine, NameThatDoesNotFitIsRefusedNeverCut) {
    const size_t room = sizeof settings_name - 1;
    const std::string longest = "d/" + std::string(room - 2, 'n');
    EXPECT_EQ(answer({longest}).code, -1);
    EXPECT_EQ(name_read({"-x", longest}), longest);

    const std::string too_long = longest + "x";
    const Answer a = answer({too_long, "-x"});
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.out, "");
    EXPECT_NE(a.err.find("longer than " + std::to_string(room) + " characters"), std::string::npos)
        << a.err;
    EXPECT_EQ(name_read({too_long}), "") << "nothing of it is stored";
    // Only the name that counts matters: a later one that fits is used.
    EXPECT_EQ(answer({too_long, "b.inf"}).code, -1);
    EXPECT_EQ(name_read({too_long, "b.inf"}), "b.inf");
}

// A name refused as too long is named in the message with its controls written as %XX,
// so that a name holding an escape sequence can't retitle or recolour the terminal.
TEST(CommandLine, ARefusedNameIsShownWithoutItsControls) {
    const size_t room = sizeof settings_name - 1;
    const std::string name = "d/\x1b]0;owned\x07\x9b" + std::string(room, 'n');
    const Answer a = answer({name});
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.err.find_first_of("\x1b\x07\x9b"), std::string::npos) << a.err;
    EXPECT_NE(a.err.find(": d/%1B]0;owned%07%9Bnnn"), std::string::npos) << a.err;
}

TEST(CommandLine, NameLongerThan63IsUsedWhole) {
    const std::string long70 = "/srv/bbs/settings/" + std::string(42, 'n') + "/tamrk.inf";
    ASSERT_EQ(long70.size(), 70u);
    EXPECT_EQ(answer({long70}).code, -1);
    EXPECT_EQ(name_read({long70}), long70);
    expect_rest_cleared(70);
    const std::string at_limit(PATH_MAX - 1, 'n');
    EXPECT_EQ(answer({at_limit}).code, -1);
    EXPECT_EQ(name_read({at_limit}), at_limit);
    EXPECT_EQ(answer({at_limit + "n"}).code, 2);
}

} // namespace
