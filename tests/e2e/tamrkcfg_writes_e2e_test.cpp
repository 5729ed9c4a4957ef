// tamrkcfg's writing commands as scripts and configuration management meet them: what
// they write and report, edit with a file that goes away under the editor, and values
// stored beside the paths.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string TAMRKCFG = TAMRKCFG_BINARY;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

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
        chmod(dir.path().c_str(), 0777);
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
        options.env = {{"VISUAL", dir.file("editor.sh")}, {"TMPDIR", dir.path()}};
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

} // namespace
