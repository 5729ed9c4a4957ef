// The look at a settings file's raw bytes: what check reports and what the writing
// commands refuse.
#include "settings/file_check.h"
#include "settings_test_support.h"

#include <string>

namespace {

struct CheckCase {
    const char* what;
    std::function<void(Bytes&)> make;
    std::vector<std::string> keys; // the keys of the findings, in order
    bool refused;
};

TEST(FileCheck, FindingsAndRefusalsOfCraftedFiles) {
    const std::vector<CheckCase> cases = {
        {"the default file", [](Bytes&) {}, {}, false},
        {"version 3021", [](Bytes& b) { put_word(b, 0, 3021); }, {}, false},
        {"newer", [](Bytes& b) { put_word(b, 0, 3033); }, {"version"}, true},
        {"older generation",
         [](Bytes& b) {
             b.assign(745, 0);
             put_word(b, 0, 3020);
         },
         {"version"}, true},
        {"too old", [](Bytes& b) { put_word(b, 0, 2599); }, {"version"}, true},
        {"one byte", [](Bytes& b) { b.resize(1); }, {"version"}, true},
        {"longer than 843", [](Bytes& b) { b.resize(844); }, {"file"}, true},
        {"color above 0xFF", [](Bytes& b) { put_word(b, OFF_NORMAL_COLOR, 0x130); },
         {"colors.menu.normal"}, false},
        {"alarm 4", [](Bytes& b) { put_word(b, OFF_SCHEDULE + 16 * 2 + 14, 4); },
         {"schedule.tuesday.alarm"}, false},
        {"unknown bits", [](Bytes& b) { put_word(b, OFF_SESSION_FLAGS, 0x0108); },
         {"session.other_bits"}, false},
        {"offset outside", [](Bytes& b) { put_word(b, OFF_PRM_OFFSET, 513); }, {"files.prm"}, false},
        {"offset 0 means unset", [](Bytes& b) { put_word(b, OFF_PRM_OFFSET, 0); }, {}, false},
        {"string of 64", [](Bytes& b) {
             b.resize(843, 0);
             put_word(b, OFF_HELP_OFFSET, 400);
             std::memset(b.data() + OFF_STRINGS + 400, 'h', 64);
         },
         {"files.help"}, false},
        {"no terminator", [](Bytes& b) {
             b.resize(843, 0);
             put_word(b, OFF_HELP_OFFSET, 500);
             std::memset(b.data() + OFF_STRINGS + 500, 'h', 13);
         },
         {"files.help"}, false},
    };
    ScratchDir dir;
    const std::string path = dir.file("tamrk.inf");
    for (const CheckCase& c : cases) {
        Bytes image = default_settings_image();
        c.make(image);
        write_bytes(path, image);
        const FileCheck check = inspect_settings_file(path.c_str());
        ASSERT_EQ(check.state, FILE_READ) << c.what;
        std::vector<std::string> keys;
        for (const Finding& finding : file_findings(check)) keys.push_back(finding.key);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(!refusal_reason(check).empty(), c.refused) << c.what;
        EXPECT_EQ(inspect_settings_bytes(image).generation, check.generation) << c.what;
    }
}

TEST(FileCheck, OldGenerationPathsAreCheckedInTheOlderLayout) {
    Bytes old(745, 0);
    put_word(old, 0, 3000);
    put_word(old, OFF_PRM_OFFSET - 98, 600); // outside the string area
    ScratchDir dir;
    const std::string path = dir.file("old.inf");
    write_bytes(path, old);
    const std::vector<Finding> findings = file_findings(inspect_settings_file(path.c_str()));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].key, "version");
    EXPECT_EQ(findings[1].key, "files.prm");
}

TEST(FileCheck, MissingDirectoryAndReadableFilesAreToldApart) {
    ScratchDir dir;
    EXPECT_EQ(inspect_settings_file(dir.file("none").c_str()).state, FILE_MISSING);
    EXPECT_EQ(refusal_reason(inspect_settings_file(dir.file("none").c_str())), "");
    const FileCheck directory = inspect_settings_file(dir.path.c_str());
    EXPECT_EQ(directory.state, FILE_NOT_REGULAR);
    EXPECT_NE(refusal_reason(directory), "");
    const FileCheck fifo_check = [&] {
        const std::string fifo = dir.file("fifo");
        mkfifo(fifo.c_str(), 0600);
        return inspect_settings_file(fifo.c_str());
    }();
    EXPECT_EQ(fifo_check.state, FILE_NOT_REGULAR);
    const std::string file = dir.file("locked.inf");
    write_bytes(file, default_settings_image());
    chmod(file.c_str(), 0);
    const ChildOutcome outcome = run_unprivileged([&] {
        chmod(dir.path.c_str(), 0755);
        return int(inspect_settings_file(file.c_str()).state);
    });
    if (outcome.result != -2) {
        EXPECT_EQ(outcome.result, int(FILE_UNREADABLE));
    }
}

} // namespace
