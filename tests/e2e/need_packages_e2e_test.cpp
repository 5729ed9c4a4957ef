// scripts/need-packages on a system without dpkg: the tools it is given by their Debian
// names are looked for by their commands, the libraries through pkg-config, and only what
// is missing is named.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The full path of a command on the test's own PATH, or "".
std::string found(const std::string& command) {
    const ProcessResult r = run_process("/bin/sh", {"-c", "command -v " + command});
    std::string path = r.out.substr(0, r.out.find('\n'));
    return r.exit_code == 0 ? path : std::string();
}

// A PATH of the few tools the build needs, and no dpkg.
class NoDpkg : public ::testing::Test {
  protected:
    TempDir dir;
    std::string bin = dir.file("bin");
    void SetUp() override {
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        for (const char* tool : {"sh", "cmake", "make", "c++", "pkg-config"}) {
            const std::string path = found(tool);
            if (path.empty()) GTEST_SKIP() << tool << " is not installed";
            ASSERT_EQ(symlink(path.c_str(), (bin + "/" + tool).c_str()), 0) << tool;
        }
    }
    ProcessResult need(const std::vector<std::string>& packages,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
        ProcessOptions options;
        env.push_back({"PATH", bin});
        options.env = env;
        options.unset_env.push_back("CXX");
        return run_process(TAMSETUP_SOURCE_DIR "/scripts/need-packages", packages, options);
    }
};

TEST_F(NoDpkg, ToolsThatArePresentAreEnough) {
    if (found("pkg-config").empty() ||
        run_process(found("pkg-config"), {"--exists", "ncursesw"}).exit_code != 0)
        GTEST_SKIP() << "no ncursesw for pkg-config";
    const ProcessResult r = need({"cmake", "make", "g++", "pkg-config", "libncurses-dev"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(NoDpkg, OnlyWhatIsMissingIsNamed) {
    const ProcessResult r = need({"cmake", "no-such-tool", "make", "help2man-not-here"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(" no-such-tool help2man-not-here "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cmake"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("dpkg"), std::string::npos) << r.err;
}

TEST_F(NoDpkg, ACursesLibraryThatPkgConfigDoesNotKnowIsMissing) {
    const ProcessResult r =
        need({"cmake", "libncurses-dev"},
             {{"PKG_CONFIG_LIBDIR", dir.file("none")}, {"PKG_CONFIG_PATH", dir.file("none")}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("missing: libncurses-dev "), std::string::npos) << r.err;
}

} // namespace
