// The real program's command line without a terminal: --help and --version print to
// standard output and exit 0 with no terminal described, none attached and the output a
// pipe; a name too long to hold is refused on standard error; a text that can't be written
// is a failure.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"
#include "settings/working_vars.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const char usage_start[] = "Usage: tamsetup [SWITCH]... [FILE]\n";

struct PrintCase {
    std::vector<std::string> args;
    int exit_code;
    std::string out; // a regular expression matched against the whole of standard output
    std::string err; // all of standard error, compared whole
};

TEST(CommandLineEndToEnd, PrintsAndExitsWithoutATerminal) {
    const ProcessResult help = run_process(tamsetup_binary(), {"--help"});
    ASSERT_EQ(help.exit_code, 0) << help.err;
    ASSERT_EQ(help.out.rfind(usage_start, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const std::string version = "tamsetup 3\\.032\nBuilt on [A-Z][a-z]{2} [0-9]{2} [0-9]{4}\n";
    const std::string too_long(sizeof settings_name, 'n');
    const PrintCase cases[] = {
        {{"-h"}, 0, "", ""},
        {{"-?"}, 0, "", ""},
        {{"/?"}, 0, "", ""},
        {{"a.inf", "--help", "-x"}, 0, "", ""},
        {{"--version"}, 0, version, ""},
        {{"/srv/bbs/tamrk.inf", "--version"}, 0, version, ""},
        {{too_long},
         2,
         "",
         "tamsetup: the file name is longer than " + std::to_string(too_long.size() - 1) +
             " characters: " + too_long + "\n"},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.args[0].substr(0, 20));
        const ProcessResult r = run_process(tamsetup_binary(), c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.exit_code == 0 && c.out.empty()) {
            EXPECT_EQ(r.out, help.out); // every help spelling prints the same text
        } else {
            EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no terminal sequence";
    }
}

TEST(CommandLineEndToEnd, TextThatCannotBeWrittenExits1) {
    ProcessOptions options;
    options.stdout_path = "/dev/full";
    for (const char* arg : {"--help", "--version"}) {
        const ProcessResult r = run_process(tamsetup_binary(), {arg}, options);
        EXPECT_EQ(r.exit_code, 1) << arg;
        EXPECT_EQ(r.err, "tamsetup: the text could not be written\n") << arg;
    }
}

} // namespace
