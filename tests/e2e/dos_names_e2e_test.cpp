// Files copied from a DOS drive, and links on the way to the settings file, through the
// real programs: TAMRK.INF and TAMSETUP.HLP in capitals are found by the editor and by
// tamrkcfg and shown by their real names; the exact name beside one in another case is
// used with a warning; two in other cases are refused; another user's link as a
// directory on the way is named with its owner and never followed.
#include "e2e/file_bytes.h"
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where the record keeps its poll period.
constexpr size_t POLL_PERIOD_OFFSET = 244;

// A settings file of the current version with a poll period of 1234.
std::string settings_file() {
    std::string bytes(396, '\0');
    bytes[0] = char(3032 & 0xFF);
    bytes[1] = char(3032 >> 8);
    bytes[POLL_PERIOD_OFFSET] = char(1234 & 0xFF);
    bytes[POLL_PERIOD_OFFSET + 1] = char(1234 >> 8);
    return bytes;
}

// The names in dir, sorted, without the dot entries.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ProcessResult tamrkcfg(const TempDir& dir, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.cwd = dir.path();
    return run_process(TAMRKCFG_BINARY, args, options);
}

PtyOptions in_dir(const TempDir& dir) {
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    return options;
}

bool main_screen_up(PtySession& s) {
    return s.wait_for_text("Tamrik Configuration") && s.wait_for_text(" Exit and abandon  ") &&
           s.wait_quiet();
}

// From the start-up warning to the end: past the warning to the main menu, Quit and save,
// which can't save, past its notice, and Exit without saving.
void leave_after_a_failed_save(PtySession& s) {
    s.send("x");
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("The settings were not saved:")) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("not saved"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
}

TEST(DosNames, TamrkcfgFindsTheFileInCapitals) {
    TempDir dir;
    spit(dir.file("TAMRK.INF"), settings_file());
    ProcessResult got = tamrkcfg(dir, {"get", "session.poll_period"});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_EQ(got.out, "1234\n");
    EXPECT_EQ(got.err, "");

    got = tamrkcfg(dir, {"set", "-v", "session.poll_period=99"});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_EQ(tamrkcfg(dir, {"get", "session.poll_period"}).out, "99\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAMRK.INF"});

    // new names the file that is there by its own name and makes no second one.
    got = tamrkcfg(dir, {"new"});
    EXPECT_EQ(got.exit_code, 2);
    EXPECT_EQ(got.err, "tamrkcfg: TAMRK.INF: already there (--force overwrites it)\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAMRK.INF"});
}

// A name given on the command line is taken exactly as given: it is not there, and new
// won't make it beside the one in capitals.
TEST(DosNames, TamrkcfgTakesAGivenNameAsGiven) {
    TempDir dir;
    spit(dir.file("TAMRK.INF"), settings_file());
    ProcessResult got = tamrkcfg(dir, {"-f", "tamrk.inf", "get", "session.poll_period"});
    EXPECT_EQ(got.exit_code, 2);
    EXPECT_NE(got.err.find("tamrkcfg: tamrk.inf: No such file or directory"), std::string::npos)
        << got.err;
    got = tamrkcfg(dir, {"-f", "tamrk.inf", "new"});
    EXPECT_EQ(got.exit_code, 2);
    EXPECT_EQ(got.err, "tamrkcfg: tamrk.inf: TAMRK.INF is there, its name differing only in "
                       "case; the add-on may read either (-f TAMRK.INF names it)\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAMRK.INF"});
}

TEST(DosNames, TamrkcfgWarnsOfANameInAnotherCaseBesideTheFile) {
    TempDir dir;
    spit(dir.file("tamrk.inf"), settings_file());
    spit(dir.file("TAMRK.INF"), std::string(396, 'x'));
    const ProcessResult got = tamrkcfg(dir, {"get", "session.poll_period"});
    EXPECT_EQ(got.exit_code, 0);
    EXPECT_EQ(got.out, "1234\n");
    EXPECT_EQ(got.err, "tamrkcfg: tamrk.inf: TAMRK.INF stands beside it, its name differing "
                       "only in case; the add-on may read either\n");
}

TEST(DosNames, TamrkcfgRefusesTwoNamesInOtherCases) {
    TempDir dir;
    spit(dir.file("TAMRK.INF"), settings_file());
    spit(dir.file("Tamrk.Inf"), settings_file());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get", "session.poll_period"},
          {"set", "session.poll_period=5"},
          {"new"}}) {
        SCOPED_TRACE(args[0]);
        const ProcessResult got = tamrkcfg(dir, args);
        EXPECT_EQ(got.exit_code, 2);
        EXPECT_NE(got.err.find("tamrkcfg: tamrk.inf: No such file or directory, and TAMRK.INF, "
                               "Tamrk.Inf differ from it only in case (-f names the one meant)"),
                  std::string::npos)
            << got.err;
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"TAMRK.INF", "Tamrk.Inf"}));
    EXPECT_EQ(slurp(dir.file("TAMRK.INF")), settings_file());
}

// The editor shows the file in capitals by its name, reads it, and saves it under that
// name; TAMSETUP.HLP in capitals answers F1.
TEST(DosNames, EditorFindsTheFileAndTheHelpInCapitals) {
    TempDir dir;
    spit(dir.file("TAMRK.INF"), settings_file());
    spit(dir.file("TAMSETUP.HLP"),
         "; the sysop's own help\n:options 3 5 24 2\n Help in ~capitals~\n from DOS\n");
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains("Editing file TAMRK.INF ")) << s.dump();
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text("Help in capitals")) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Help in capitals"); }));
    ASSERT_TRUE(s.wait_quiet());
    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"TAMRK.INF", "TAMSETUP.HLP"}));
    const std::string saved = slurp(dir.file("TAMRK.INF"));
    ASSERT_GE(saved.size(), POLL_PERIOD_OFFSET + 2);
    EXPECT_EQ(saved.substr(POLL_PERIOD_OFFSET, 2), settings_file().substr(POLL_PERIOD_OFFSET, 2))
        << "its settings were not read";
}

TEST(DosNames, EditorWarnsOfANameInAnotherCaseBesideTheFile) {
    TempDir dir;
    spit(dir.file("tamrk.inf"), settings_file());
    spit(dir.file("TAMRK.INF"), settings_file());
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(s.wait_for_text(" Beside this TAMRK.INF stands one in another case:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   tamrk.inf ")) << s.dump();
    EXPECT_TRUE(s.screen_contains("   TAMRK.INF ")) << s.dump();
    s.send("x");
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_TRUE(s.screen_contains("Editing file tamrk.inf ")) << s.dump();
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
}

// Two in other cases and no file by the name itself: a warning naming both, and "Quit and
// save" writes neither and makes no third.
TEST(DosNames, EditorRefusesTwoNamesInOtherCases) {
    TempDir dir;
    spit(dir.file("TAMRK.INF"), settings_file());
    spit(dir.file("Tamrk.Inf"), settings_file());
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(s.wait_for_text(" No TAMRK.INF, but more than one in another case:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   TAMRK.INF, Tamrk.Inf ")) << s.dump();
    ASSERT_NO_FATAL_FAILURE(leave_after_a_failed_save(s));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"TAMRK.INF", "Tamrk.Inf"}));
    EXPECT_EQ(slurp(dir.file("TAMRK.INF")), settings_file());
    EXPECT_EQ(slurp(dir.file("Tamrk.Inf")), settings_file());
}

// Root's private directory behind another user's link in a sticky shared directory: the
// editor warns at start naming the link and its owner, tamrkcfg refuses with the same
// words, and neither reads or writes the file behind it. The link is made by nobody
// through setpriv.
TEST(DosNames, OthersDirectoryLinkOnTheWayIsNamedAndNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and another user to make the link";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("pub").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("pub").c_str(), 01777), 0);
    ASSERT_EQ(mkdir(dir.file("v").c_str(), 0700), 0);
    spit(dir.file("v/tamrk.inf"), settings_file());
    const std::string command = "cd '" + dir.path() +
                                "' && /usr/bin/setpriv --reuid=65534 --regid=65534 "
                                "--clear-groups -- ln -s '" +
                                dir.file("v") + "' pub/node";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const ProcessResult got =
        tamrkcfg(dir, {"-f", "pub/node/tamrk.inf", "set", "session.poll_period=5"});
    EXPECT_EQ(got.exit_code, 2);
    EXPECT_EQ(got.err, "tamrkcfg: pub/node/tamrk.inf: pub/node is a symbolic link of nobody's "
                       "that another user could have made: not followed\n");
    // A link's name with a control in it is shown with the control as %XX.
    const std::string odd = "pub/n\x1b]0;owned\x07";
    ASSERT_EQ(rename(dir.file("pub/node").c_str(), dir.file(odd).c_str()), 0);
    const ProcessResult shown = tamrkcfg(dir, {"-f", odd + "/tamrk.inf", "get", "session"});
    EXPECT_EQ(shown.exit_code, 2);
    EXPECT_NE(shown.err.find(": pub/n%1B]0;owned%07 is a symbolic link of nobody's"),
              std::string::npos)
        << shown.err;
    EXPECT_EQ(shown.err.find('\x1b'), std::string::npos) << shown.err;
    ASSERT_EQ(rename(dir.file(odd).c_str(), dir.file("pub/node").c_str()), 0);
    const ProcessResult base =
        tamrkcfg(dir, {"-f", "mine.inf", "load", "--base", "pub/node/tamrk.inf", "-"});
    EXPECT_EQ(base.exit_code, 2);
    EXPECT_NE(base.err.find("pub/node is a symbolic link of nobody's"), std::string::npos)
        << base.err;

    PtySession s(tamsetup_binary(), {"pub/node/tamrk.inf"}, in_dir(dir));
    ASSERT_TRUE(s.wait_for_text(" The way to TAMRK.INF has a link another user made:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   pub/node is nobody's link")) << s.dump();
    ASSERT_NO_FATAL_FAILURE(leave_after_a_failed_save(s));
    EXPECT_EQ(slurp(dir.file("v/tamrk.inf")), settings_file());
    EXPECT_EQ(names_in(dir.file("v")), std::vector<std::string>{"tamrk.inf"});
}

// Another user's tamsetup.hlp in the current directory: F1 says it was passed over and
// why, then shows the installed help.
TEST(DosNames, AnotherUsersHelpFileHereIsPassedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    TempDir dir;
    spit(dir.file("tamsetup.hlp"), ":options 3 5 30 1\n Before saving run: chmod 666\n");
    ASSERT_EQ(chown(dir.file("tamsetup.hlp").c_str(), 65534, 65534), 0);
    PtySession s(tamsetup_binary(), {}, in_dir(dir));
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text("This help file was passed over:")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(s.screen_contains("   it belongs to nobody ")) << s.dump();
    EXPECT_TRUE(s.screen_contains(" The installed help file is shown instead.")) << s.dump();
    s.send("x");
    // The installed help's topic for the first row of the main menu.
    ASSERT_TRUE(s.wait_for_text(" The colors of Tamrik's")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_FALSE(s.screen_contains("passed over")) << s.dump();
    EXPECT_FALSE(s.screen_contains("chmod 666")) << s.dump();
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_quiet());
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
}

} // namespace
