// What load reports about the file at the settings name, for the warnings at start and
// the second question before "Quit and save" writes over a file it did not understand.
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shared_system_support.h"

#include <chrono>

namespace {

class LoadOutcomes : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
    }
};

Bytes image_of(uint16_t version, size_t size) {
    Bytes image = default_settings_image();
    image.resize(size, 0x11);
    if (size >= 2) put_word(image, OFF_VERSION, version);
    put_word(image, OFF_POLL_PERIOD, 77);
    return image;
}

struct FileCase {
    const char* what;
    Bytes bytes;
    LoadOutcome outcome;
    int version_warning;
    bool warned, asked_again;
};

TEST_F(LoadOutcomes, EachKindOfFile) {
    const FileCase cases[] = {
        {"a current file of 843 bytes", image_of(3032, 843), LoadOutcome::loaded, 0, false, false},
        {"the first current version", image_of(3021, 396), LoadOutcome::loaded, 0, false, false},
        {"an older generation", image_of(2600, 745), LoadOutcome::loaded, 2, false, false},
        {"a refused generation", image_of(2599, 843), LoadOutcome::loaded, 1, false, false},
        {"one byte too long", image_of(3032, 844), LoadOutcome::too_long, 0, true, true},
        {"far too long", image_of(3032, 100000), LoadOutcome::too_long, 0, true, true},
        {"as long as is read", image_of(3032, LOADED_BYTES_LIMIT), LoadOutcome::too_long, 0, true,
         true},
        {"a byte more than is read", image_of(3032, LOADED_BYTES_LIMIT + 1), LoadOutcome::too_long,
         0, true, true},
        {"empty", Bytes{}, LoadOutcome::loaded, 1, false, false},
        {"a newer version", image_of(3033, 843), LoadOutcome::too_new, 0, true, true},
        {"a text file", Bytes{'H', 'e', 'l', 'l', 'o', '\n'}, LoadOutcome::too_new, 0, true, true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path, c.bytes);
        load_settings();
        EXPECT_EQ(load_outcome, c.outcome);
        EXPECT_EQ(version_warning, c.version_warning);
        EXPECT_EQ(load_outcome_needs_warning(load_outcome), c.warned);
        EXPECT_EQ(load_outcome_needs_second_answer(load_outcome), c.asked_again);
        EXPECT_FALSE(load_outcome_blocks_save(load_outcome));
        // What was read is kept exactly, up to the limit, for the save to compare with.
        const size_t kept = std::min(c.bytes.size(), LOADED_BYTES_LIMIT);
        EXPECT_EQ(loaded_settings.bytes, Bytes(c.bytes.begin(), c.bytes.begin() + long(kept)));
        EXPECT_EQ(loaded_settings.bytes_complete, c.bytes.size() <= LOADED_BYTES_LIMIT);
        EXPECT_EQ(loaded_settings.ino, status_of(path).st_ino);
    }
}

TEST_F(LoadOutcomes, MissingFileIsNoFileAndNoWarning) {
    load_settings();
    EXPECT_EQ(load_outcome, LoadOutcome::no_file);
    EXPECT_FALSE(load_outcome_needs_warning(load_outcome));
    EXPECT_FALSE(load_outcome_needs_second_answer(load_outcome));
    EXPECT_FALSE(loaded_settings.file_found);
    EXPECT_TRUE(loaded_settings.bytes.empty());
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(path), default_settings_image());
}

// A file last changed after 2038 (a clock set ahead, a file from another machine) is a
// file like any other: read, and written back over, where a 32-bit time would make its
// status "too large" and the file unreadable.
TEST_F(LoadOutcomes, FileDatedAfter2038IsReadAndWritten) {
    write_bytes(path, image_of(3032, 843));
    const timespec in_2040[2] = {{2208988800, 0}, {2208988800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), in_2040, 0), 0) << strerror(errno);
    load_settings();
    EXPECT_EQ(load_outcome, LoadOutcome::loaded) << strerror(load_error);
    EXPECT_EQ(poll_period, 77);
    poll_period = 78;
    ASSERT_EQ(save_settings(), 0) << strerror(errno);
    EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), 78);
}

// A file that exists but can't be read is not a missing file: the defaults, but a
// warning with the reason and a second question before it is written over.
TEST_F(LoadOutcomes, UnreadableFileIsReportedWithItsReason) {
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0); // the file is seen, only not read
    for (const mode_t mode : {mode_t(0200), mode_t(0000)}) {
        SCOPED_TRACE(mode);
        write_bytes(path, image_of(3032, 396));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const ChildOutcome outcome = run_unprivileged([] {
            load_settings();
            if (poll_period != 5) return -4; // something of the file was taken
            errno = load_error;
            return int(load_outcome);
        });
        ASSERT_EQ(outcome.result, int(LoadOutcome::unreadable));
        EXPECT_EQ(outcome.error, EACCES);
        EXPECT_TRUE(load_outcome_needs_warning(LoadOutcome::unreadable));
        EXPECT_TRUE(load_outcome_needs_second_answer(LoadOutcome::unreadable));
        EXPECT_STREQ(load_outcome_reason(LoadOutcome::unreadable, EACCES), strerror(EACCES));
    }
}

// A pipe, a directory or a device under the name is never read and never written: a
// warning at start and a save that names the reason.
TEST_F(LoadOutcomes, NonRegularFilesAreRefusedWithoutWaiting) {
    const std::string pipe = dir.file("pipe.inf");
    const std::string directory = dir.file("dir.inf");
    const std::string device = dir.file("device.inf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    for (const std::string& name : {pipe, directory, device}) {
        SCOPED_TRACE(name);
        name_settings_file(name);
        const auto start = std::chrono::steady_clock::now();
        load_settings();
        EXPECT_EQ(load_outcome, LoadOutcome::not_regular);
        EXPECT_TRUE(load_outcome_needs_warning(load_outcome));
        EXPECT_TRUE(load_outcome_blocks_save(load_outcome));
        EXPECT_STREQ(load_outcome_reason(load_outcome, load_error), "not a regular file");
        EXPECT_EQ(save_settings(), -1);
        EXPECT_EQ(save_failure, SaveFailure::not_regular);
        EXPECT_STREQ(save_failure_reason(save_failure, save_error), "not a regular file");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_TRUE(S_ISFIFO(status_of(pipe).st_mode));
    EXPECT_TRUE(S_ISDIR(status_of(directory).st_mode));
}

// A directory that isn't there holds no file: no warning, as for a missing file, and
// the save says why it can't write.
TEST_F(LoadOutcomes, MissingDirectoryIsNoFile) {
    for (const char* name : {"gone/tamrk.inf", "tamrk.inf/inner.inf"}) {
        SCOPED_TRACE(name);
        write_bytes(path, image_of(3032, 396));
        name_settings_file(dir.file(name));
        load_settings();
        EXPECT_EQ(load_outcome, LoadOutcome::no_file);
        EXPECT_FALSE(load_outcome_needs_warning(load_outcome));
        EXPECT_EQ(save_settings(), -1);
        EXPECT_TRUE(errno == ENOENT || errno == ENOTDIR) << strerror(errno);
        EXPECT_EQ(save_failure, SaveFailure::system_error);
    }
}

// A directory on the way that may not be entered: the file may well be there, so a
// warning with the reason.
TEST_F(LoadOutcomes, ClosedDirectoryIsReportedWithItsReason) {
    const std::string closed = dir.file("closed");
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((closed + "/inner").c_str(), 0755), 0);
    write_bytes(closed + "/inner/tamrk.inf", image_of(3032, 396));
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    name_settings_file(closed + "/inner/tamrk.inf");
    const ChildOutcome outcome = run_unprivileged([] {
        load_settings();
        errno = load_error;
        if (!load_outcome_needs_warning(load_outcome)) return -4;
        return int(load_outcome);
    });
    ASSERT_EQ(outcome.result, int(LoadOutcome::no_directory));
    EXPECT_EQ(outcome.error, EACCES);
}

// Names up to the system's path limit are kept whole.
TEST_F(LoadOutcomes, LongSettingsNameIsUsedWhole) {
    std::string deep = dir.path;
    while (deep.size() < 1500) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << strerror(errno);
    }
    const std::string name = deep + "/" + std::string(200, 'n') + ".inf";
    ASSERT_LT(name.size(), size_t(SETTINGS_NAME_SIZE));
    name_settings_file(name);
    load_settings();
    EXPECT_EQ(std::string(settings_path), name);
    ASSERT_EQ(save_settings(), 0) << strerror(errno);
    EXPECT_EQ(read_bytes(name), default_settings_image());
}

} // namespace
