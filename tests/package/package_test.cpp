// The Debian package as `make deb` builds it: the files it installs (the editor's and its
// companion tamrkcfg's), lintian without an error or a warning, the build date taken from the
// changelog, and the same bytes from a second build. Skipped, saying why, where the package
// tools are missing and can't be installed.
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string source_dir = TAMSETUP_SOURCE_DIR;

// A program looked up on PATH.
ProcessResult run(const std::vector<std::string>& command, const std::string& cwd = "") {
    ProcessOptions options;
    options.cwd = cwd;
    options.timeout_ms = 900000;
    return run_process("/usr/bin/env", command, options);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A scratch directory removed with all it holds.
struct Scratch {
    std::string path;
    Scratch() {
        char name[] = "/tmp/tamdeb.XXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~Scratch() { run({"rm", "-rf", path}); }
};

// The day SOURCE_DATE_EPOCH gives for the changelog's newest entry, as the program shows it.
std::string changelog_day() {
    const ProcessResult r =
        run({"dpkg-parsechangelog", "-l", source_dir + "/debian/changelog", "-S", "Timestamp"});
    const time_t t = time_t(std::stoll(r.out));
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%b %d %Y", &tm);
    return text;
}

TEST(DebianPackage, BuildsCleanUnderLintianWithTheFilesAndTheChangelogDate) {
    const ProcessResult tools = run({"make", "-s", "-C", source_dir, "deb-packages"});
    if (tools.exit_code != 0)
        GTEST_SKIP() << "the package tools are missing and can't be installed here: " << tools.err;

    // Both builds are made from one copy of the tree, taken once: the working tree may
    // change meanwhile (an edit, a checkout), and a change of source is no finding.
    Scratch scratch;
    const std::string tree = scratch.path + "/tree";
    const ProcessResult copied =
        run({"make", "-s", "-C", source_dir, "deb-tree", "DEB_TREE=" + tree});
    ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
    const std::string build = scratch.path + "/build";
    const ProcessResult made =
        run({"make", "-s", "-C", tree, "deb", "DEB_BUILD=" + build, "JOBS=2"});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    const std::string arch = lines_of(run({"dpkg", "--print-architecture"}).out).at(0);
    const std::string package = build + "/src/tamsetup_3.032_" + arch + ".deb";
    ASSERT_TRUE(exists(package)) << package;

    // Every file under /usr, and the ones a user needs among them.
    const ProcessResult listed = run({"dpkg-deb", "--contents", package});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    std::set<std::string> paths;
    for (const std::string& line : lines_of(listed.out)) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (path != "./") {
            EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
        }
        paths.insert(path);
    }
    std::vector<std::string> wanted = {"./usr/bin/tamsetup",
                                       "./usr/share/tamsetup/tamsetup.hlp",
                                       "./usr/share/man/man1/tamsetup.1.gz",
                                       "./usr/share/doc/tamsetup/copyright",
                                       "./usr/share/doc/tamsetup/changelog.gz",
                                       "./usr/bin/tamrkcfg",
                                       "./usr/share/man/man1/tamrkcfg.1.gz",
                                       "./usr/share/bash-completion/completions/tamrkcfg",
                                       "./usr/share/ansible/plugins/modules/tamrk.py"};
    for (const std::string& path : wanted) EXPECT_EQ(paths.count(path), 1u) << path;

    // make deb already failed on an error; a warning is a finding too (the ones kept are
    // overridden in debian/, each with its reason).
    const ProcessResult checked = run({"lintian", package});
    for (const std::string& line : lines_of(checked.out)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }

    // The build date comes from the changelog, not from the day of the build.
    const std::string root = scratch.path + "/root";
    ASSERT_EQ(run({"dpkg-deb", "-x", package, root}).exit_code, 0);
    const ProcessResult version = run_process(root + "/usr/bin/tamsetup", {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "tamsetup 3.032\nBuilt on " + changelog_day() + "\n");
    const ProcessResult companion = run_process(root + "/usr/bin/tamrkcfg", {"--version"});
    EXPECT_EQ(companion.exit_code, 0);
    EXPECT_EQ(companion.out, "tamrkcfg (Tamsetup) 3.032\n");
    EXPECT_EQ(file_text(root + "/usr/share/tamsetup/tamsetup.hlp"),
              file_text(source_dir + "/help/tamsetup.hlp"));

    // Built again, later, the package holds the same bytes.
    const std::string first = file_text(package);
    const ProcessResult again =
        run({"make", "-s", "-C", tree, "deb", "DEB_BUILD=" + build, "JOBS=2"});
    ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_TRUE(file_text(package) == first) << "the second build differs";
}

} // namespace
