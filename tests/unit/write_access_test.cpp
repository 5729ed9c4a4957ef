// may_save_settings, the question the main screen asks at start, answers as a save then
// turns out: for each situation an unprivileged user loads, asks, then saves, and the
// answer and the save agree.
#include "safekeeping/system_calls.h"
#include "safekeeping/write_access.h"
#include "settings/settings_file.h"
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
    {"unreadable_writable_file", 0222, 0777, "tamrk.inf", true},
    {"writable_file_in_closed_dir", 0666, 0555, "tamrk.inf", true},
    {"new_file_in_open_dir", 0, 0777, "tamrk.inf", true},
    {"new_file_in_closed_dir", 0, 0555, "tamrk.inf", false},
    {"new_file_in_unlistable_dir", 0, 0333, "tamrk.inf", true},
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
        write_bytes(path, default_settings_image());
        ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
    }
    ASSERT_EQ(chmod(dir.path.c_str(), c.dir_mode), 0);

    // Asked after load, as at start; then the save.
    const ChildOutcome outcome = run_unprivileged([&] {
        set_startup_defaults();
        name_settings_file(path);
        load_settings();
        const bool may = may_save_settings(loaded_settings.location);
        const bool saved = save_settings() == 0;
        return (may ? 2 : 0) + (saved ? 1 : 0);
    });
    ASSERT_NE(outcome.result, -2) << "the child could not become an ordinary user";
    // A directory that may not be read is worked in only where it can be opened as a path.
    const bool writable = c.writable && (have_path_only_open || (c.dir_mode & 0444) != 0);
    EXPECT_EQ(outcome.result & 2, writable ? 2 : 0) << "the answer";
    EXPECT_EQ(outcome.result & 1, writable ? 1 : 0) << "the save: " << strerror(outcome.error);
}

INSTANTIATE_TEST_SUITE_P(Situations, WriteAccess, ::testing::ValuesIn(access_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaySaveSettings, NoLocationIsNotWritable) {
    EXPECT_FALSE(may_save_settings(SettingsLocation{}));
}

} // namespace
