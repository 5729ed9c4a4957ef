// The real program's command line without a terminal: --help and --version print to
// standard output and exit 0 with no terminal described, none attached and the output a
// pipe; a name too long to hold is refused on standard error; a text that can't be written
// is a failure; help2man makes a manual page of the usage text.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"
#include "settings/working_vars.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char usage_start[] = "Usage: tamsetup [SWITCH]... [FILE]\n";

struct PrintCase {
    std::vector<std::string> args;
    int exit_code;
    std::string out; // all of standard output, '#' standing for any character of a date
    std::string err; // all of standard error, compared whole
};

bool matches(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (pattern[i] != '#' ? text[i] != pattern[i] : !std::isalnum((unsigned char)text[i]))
            return false;
    return true;
}

TEST(CommandLineEndToEnd, PrintsAndExitsWithoutATerminal) {
    const ProcessResult help = run_process(tamsetup_binary(), {"--help"});
    ASSERT_EQ(help.exit_code, 0) << help.err;
    ASSERT_EQ(help.out.rfind(usage_start, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const std::string version = "tamsetup 3.032\nBuilt on ### ## ####\n";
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
            EXPECT_TRUE(matches(r.out, c.out)) << r.out;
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

// help2man reads the usage text and the version into a manual page with every switch.
TEST(CommandLineEndToEnd, Help2manMakesAManualPageOfTheUsageText) {
    if (access("/usr/bin/help2man", X_OK) != 0)
        GTEST_SKIP() << "help2man is not installed (make test installs it as root)";
    const ProcessResult r =
        run_process("/usr/bin/help2man", {"--no-info", "--no-discard-stderr", tamsetup_binary()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(".TH TAMSETUP \"1\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"tamsetup 3.032\""), std::string::npos) << r.out;
    for (const char* wanted : {".SH SYNOPSIS\n.B tamsetup\n",
                               ".SH OPTIONS\n.TP\n\\fB\\-h\\fR, \\-?, /?, \\fB\\-\\-help\\fR\n",
                               ".TP\n\\fB\\-\\-version\\fR\n", ".TP\n\\fB\\-\\-\\fR\n"})
        EXPECT_NE(r.out.find(wanted), std::string::npos) << wanted << "\n" << r.out;
}

} // namespace
