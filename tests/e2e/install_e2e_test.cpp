// The program installed as an unprivileged user into a prefix of the test's own: every file
// lands under the prefix, and the installed program, with its tree moved elsewhere and
// started from another directory, finds its help file relative to its executable.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A directory the unprivileged user may write in.
void open_to_all(const std::string& path) {
    ASSERT_EQ(chmod(path.c_str(), 0777), 0) << path;
}

TEST(InstallEndToEnd, IntoAPrefixAsAnUnprivilegedUserThenMovedAndHelpFound) {
    const std::string why = why_not_unprivileged(TAMSETUP_BUILD_DIR "/cmake_install.cmake");
    if (!why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    open_to_all(dir.path());
    const std::string prefix = dir.file("prefix");
    // cmake --install writes its list of installed files into the build directory, which
    // the unprivileged user must be able to do as in a build of its own.
    const std::string manifest = std::string(TAMSETUP_BUILD_DIR) + "/install_manifest.txt";
    std::ofstream{manifest, std::ios::app}.close();
    if (geteuid() == 0) {
        ASSERT_EQ(chown(manifest.c_str(), 65534, 65534), 0);
    }

    const std::vector<std::string> install =
        as_unprivileged(TAMSETUP_CMAKE, {"--install", TAMSETUP_BUILD_DIR, "--prefix", prefix});
    const ProcessResult r = run_process(install[0], {install.begin() + 1, install.end()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    const std::string shipped_help =
        file_text(std::string(TAMSETUP_SOURCE_DIR) + "/help/tamsetup.hlp");
    EXPECT_EQ(file_text(prefix + "/share/tamsetup/tamsetup.hlp"), shipped_help);
    EXPECT_EQ(file_text(prefix + "/share/man/man1/tamsetup.1"),
              file_text(std::string(TAMSETUP_SOURCE_DIR) + "/tamsetup.1"));
    EXPECT_EQ(access((prefix + "/bin/tamsetup").c_str(), X_OK), 0);
    std::istringstream listed(file_text(manifest));
    int files = 0;
    for (std::string line; std::getline(listed, line); ++files)
        EXPECT_EQ(line.rfind(prefix + "/", 0), 0u) << line << " lies outside the prefix";
    EXPECT_GE(files, 3);

    // The tree moved, and its help file told apart from any other copy on the machine: the
    // second row of the main menu's first topic says where it was read.
    const std::string moved = dir.file("moved");
    ASSERT_EQ(rename(prefix.c_str(), moved.c_str()), 0);
    const std::string help_path = moved + "/share/tamsetup/tamsetup.hlp";
    std::string help = file_text(help_path);
    const std::string row = " The colors of Tamrik's\n";
    const std::string marked = " From the moved tree   \n";
    const size_t at = help.find(row, help.find(":options00 "));
    ASSERT_NE(at, std::string::npos);
    help.replace(at, row.size(), marked);
    std::ofstream(help_path, std::ios::binary | std::ios::trunc) << help;

    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    open_to_all(elsewhere);
    const std::vector<std::string> run = as_unprivileged(moved + "/bin/tamsetup", {"tamrk.inf"});
    PtyOptions options;
    options.cwd = elsewhere;
    PtySession s(run[0], {run.begin() + 1, run.end()}, options);
    ASSERT_TRUE(s.wait_for_text("Exit and abandon")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send(keys::f1);
    ASSERT_TRUE(s.wait_for_text("From the moved tree")) << s.dump();
    EXPECT_FALSE(s.screen_contains("Help has not been loaded"));
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("From the moved tree"); }));
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
}

} // namespace
