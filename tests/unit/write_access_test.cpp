// may_write_file, the question the main screen asks at start, answers as a save then turns
// out: for each situation an unprivileged user asks it and then saves, and both agree.
#include "settings/safe_write.h"
#include "settings_test_support.h"

#include <string>
#include <unistd.h>

namespace {

struct AccessCase {
    const char* name;
    mode_t file_mode; // 0: no file; 1: a directory in its place
    mode_t dir_mode;
    const char* target; // relative to the scratch directory
    bool writable;
};

const AccessCase access_cases[] = {
    {"writable_file", 0666, 0777, "tamrk.inf", true},
    {"read_only_file", 0444, 0777, "tamrk.inf", false},
    {"writable_file_in_closed_dir", 0666, 0555, "tamrk.inf", true},
    {"new_file_in_open_dir", 0, 0777, "tamrk.inf", true},
    {"new_file_in_closed_dir", 0, 0555, "tamrk.inf", false},
    {"missing_directory", 0, 0777, "gone/tamrk.inf", false},
    {"directory_in_its_place", 1, 0777, "tamrk.inf", false},
};

class WriteAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(WriteAccess, AnswersAsTheSaveTurnsOut) {
    const AccessCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file(c.target);
    if (c.file_mode == 1) {
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    } else if (c.file_mode != 0) {
        write_bytes(path, Bytes(4, 'x'));
        ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
    }
    ASSERT_EQ(chmod(dir.path.c_str(), c.dir_mode), 0);

    const ChildOutcome asked =
        run_unprivileged([&] { return may_write_file(path.c_str()) ? 1 : 0; });
    const ChildOutcome saved = run_unprivileged([&] {
        const uint8_t data[] = {1, 2, 3};
        return write_file_safely(path.c_str(), data, sizeof data) == 0 ? 1 : 0;
    });
    ASSERT_NE(asked.result, -2) << "the child could not become an ordinary user";
    EXPECT_EQ(asked.result, c.writable ? 1 : 0);
    EXPECT_EQ(saved.result, asked.result) << "the save disagrees: " << strerror(saved.error);
}

INSTANTIATE_TEST_SUITE_P(Situations, WriteAccess, ::testing::ValuesIn(access_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MayWriteFile, NoNameIsNotWritable) {
    EXPECT_FALSE(may_write_file(""));
    EXPECT_FALSE(may_write_file(nullptr));
}

} // namespace
