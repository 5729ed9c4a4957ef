// Faults while saving: a save that can't be carried out, or that is cut short by a full
// disk or by the process being killed, leaves the old settings file exactly as it was; a
// save that succeeds keeps the file's mode, owner, links and symbolic link.
#include "safekeeping/safe_write.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

class SaveFailure : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    Bytes old_bytes;

    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
        // The file on disk differs from what the next save writes in its poll period.
        old_bytes = default_settings_image();
        put_word(old_bytes, OFF_POLL_PERIOD, 1234);
        write_bytes(path, old_bytes);
        load_settings();
        poll_period = 99;
    }

    // What a successful save writes now.
    Bytes new_bytes() const {
        Bytes bytes = default_settings_image();
        put_word(bytes, OFF_POLL_PERIOD, 99);
        return bytes;
    }

    void expect_old_file_intact() const {
        EXPECT_EQ(read_bytes(path), old_bytes);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"}) << "a temporary stayed";
    }

    ino_t inode() const {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_ino;
    }
};

TEST_F(SaveFailure, ReadOnlyFileIsNotReplacedThoughTheDirectoryAllowsIt) {
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(access(path.c_str(), W_OK), -1);
    }
    const ChildOutcome outcome = run_unprivileged([] { return save_settings(); });
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, EACCES);
    expect_old_file_intact();
}

TEST_F(SaveFailure, DirectoryThatCantTakeTheFileGetsNone) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    const ChildOutcome outcome = run_unprivileged([] { return save_settings(); });
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, EACCES);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(SaveFailure, WritableFileInAClosedDirectoryIsWrittenInPlace) {
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    const ino_t before = inode();
    const ChildOutcome outcome = run_unprivileged([] { return save_settings(); });
    EXPECT_EQ(outcome.result, 0) << strerror(outcome.error);
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(inode(), before);
}

// A sticky directory lets only a file's owner rename over it; the file may still be
// written by others, so it is written in place.
TEST_F(SaveFailure, OthersFileInAStickyDirectoryIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a file owned by someone else";
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
    const ino_t before = inode();
    const ChildOutcome outcome = run_unprivileged([] { return save_settings(); });
    EXPECT_EQ(outcome.result, 0) << strerror(outcome.error);
    EXPECT_EQ(read_bytes(path), new_bytes());
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
}

// The write call gives out after a given number of bytes, as a full disk does.
size_t bytes_before_failure;
ssize_t failing_write(int fd, const void* data, size_t size) {
    if (bytes_before_failure == 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t part = std::min(size, bytes_before_failure);
    bytes_before_failure -= part;
    return ::write(fd, data, part);
}

class SaveWriteFault : public SaveFailure, public ::testing::WithParamInterface<size_t> {};

TEST_P(SaveWriteFault, LeavesTheOldFile) {
    bytes_before_failure = GetParam();
    settings_write_call = failing_write;
    errno = 0;
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(errno, ENOSPC);
    settings_write_call = ::write;
    expect_old_file_intact();
}

TEST_P(SaveWriteFault, LeavesNoHalfNewFile) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    bytes_before_failure = GetParam();
    settings_write_call = failing_write;
    EXPECT_EQ(save_settings(), -1);
    settings_write_call = ::write;
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(AfterBytes, SaveWriteFault, ::testing::Values(0, 1, 200, 395));

// The disk filling up after any number of bytes, in a file with other hard links (written
// in place) the damage can't be avoided, but in the usual case none of them may touch
// the old file.
TEST_F(SaveFailure, NoSpaceAtAnyByteLeavesTheOldFile) {
    const size_t size = new_bytes().size();
    for (size_t fail_at = 0; fail_at < size; ++fail_at) {
        bytes_before_failure = fail_at;
        settings_write_call = failing_write;
        errno = 0;
        const int result = save_settings();
        const int error = errno;
        settings_write_call = ::write;
        ASSERT_EQ(result, -1) << "failing after " << fail_at << " bytes";
        ASSERT_EQ(error, ENOSPC);
        ASSERT_EQ(read_bytes(path), old_bytes) << "failing after " << fail_at << " bytes";
        ASSERT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
    }
    EXPECT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(path), new_bytes());
}

// A process killed at a random point while it saves: afterwards the settings file holds
// one whole version, never a mixture, a cut one or nothing. The child saves two versions
// of different lengths by turns until it is killed.
class SaveKilled : public SaveFailure, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveKilled, FileHoldsTheOldOrTheNewBytes) {
    const bool file_at_start = GetParam();
    // The versions as the child writes them: the short one ends with a leftover byte of
    // the long one's strings.
    const char* const prm_versions[] = {"Bbs.Prm", "C:\\A\\LONGER\\PATH\\FOR\\THE\\PRM.PRM"};
    Bytes versions[2];
    for (int pass = 0; pass < 2; ++pass) {
        for (int v : {1, 0}) {
            std::strcpy(prm_path, prm_versions[v]);
            ASSERT_EQ(save_settings(), 0);
            versions[v] = read_bytes(path);
        }
    }
    std::strcpy(prm_path, prm_versions[1]);
    ASSERT_EQ(save_settings(), 0);
    const Bytes& short_version = versions[0];
    const Bytes& long_version = versions[1];
    ASSERT_NE(long_version.size(), short_version.size());

    constexpr int REPETITIONS = 250;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay_us(0, 6000);
    int seen_short = 0, seen_long = 0, seen_none = 0, temporaries_left = 0;
    for (int rep = 0; rep < REPETITIONS; ++rep) {
        unlink(path.c_str());
        if (file_at_start) write_bytes(path, old_bytes);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A byte per write call: many more points at which the kill may land.
            settings_write_call = [](int fd, const void* data, size_t) {
                return ::write(fd, data, 1);
            };
            for (unsigned turn = 0;; ++turn) {
                std::strcpy(prm_path, prm_versions[turn % 2]);
                save_settings();
            }
        }
        usleep(useconds_t(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const Bytes now = read_bytes(path);
        struct stat st {};
        const bool exists = stat(path.c_str(), &st) == 0;
        if (!exists) {
            ASSERT_FALSE(file_at_start) << "the file vanished in repetition " << rep;
            ++seen_none;
        } else if (now == short_version) {
            ++seen_short;
        } else if (now == long_version) {
            ++seen_long;
        } else {
            ASSERT_TRUE(file_at_start && now == old_bytes)
                << "repetition " << rep << ": " << now.size() << " bytes of neither version";
        }
        // A temporary that the killed save left beside the file is all that may remain.
        for (const std::string& name : dir.entries()) {
            if (name == "tamrk.inf") continue;
            ASSERT_EQ(name.rfind(".tamrk.inf.", 0), 0u) << name;
            unlink(dir.file(name).c_str());
            ++temporaries_left;
        }
    }
    RecordProperty("short", seen_short);
    RecordProperty("long", seen_long);
    RecordProperty("none", seen_none);
    RecordProperty("killed_mid_save", temporaries_left);
}

INSTANTIATE_TEST_SUITE_P(WithOrWithoutAFile, SaveKilled, ::testing::Bool());

TEST_F(SaveFailure, FileSizeLimitLeavesTheOldFile) {
    const ChildOutcome outcome = run_in_child(
        [] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return -3;
            return save_settings();
        },
        false);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, EFBIG);
    expect_old_file_intact();
}

TEST_F(SaveFailure, DirectoryAsTheSettingsName) {
    const std::string inner = dir.file("inner");
    ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
    name_settings_file(inner);
    load_settings();
    errno = 0;
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(errno, EISDIR);
    struct stat st {};
    ASSERT_EQ(stat(inner.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SaveFailure, MissingDirectory) {
    name_settings_file(dir.file("gone/tamrk.inf"));
    load_settings();
    errno = 0;
    EXPECT_EQ(save_settings(), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tamrk.inf"});
}

TEST_F(SaveFailure, ReplacedFileKeepsItsMode) {
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    const mode_t before = umask(022);
    const ino_t old_inode = inode();
    EXPECT_EQ(save_settings(), 0);
    umask(before);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_NE(st.st_ino, old_inode) << "replaced, not rewritten";
    EXPECT_EQ(read_bytes(path), new_bytes());
}

TEST_F(SaveFailure, ReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(save_settings(), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, gid_t(NOBODY));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SaveFailure, SymbolicLinkStaysAndItsTargetIsReplaced) {
    const std::string real_dir = dir.file("real");
    ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
    ASSERT_EQ(rename(path.c_str(), (real_dir + "/target.inf").c_str()), 0);
    ASSERT_EQ(symlink("real/target.inf", path.c_str()), 0);
    load_settings(); // the link is followed where the name is resolved: at load
    poll_period = 99;
    EXPECT_EQ(save_settings(), 0);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    char target[64] = {};
    ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real/target.inf");
    EXPECT_EQ(read_bytes(real_dir + "/target.inf"), new_bytes());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"real", "tamrk.inf"}));
}

TEST_F(SaveFailure, DanglingSymbolicLinkCreatesItsTarget) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink("made.inf", path.c_str()), 0);
    load_settings();
    poll_period = 99;
    EXPECT_EQ(save_settings(), 0);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_bytes(dir.file("made.inf")), new_bytes());
}

TEST_F(SaveFailure, HardLinkedFileIsWrittenInPlace) {
    const std::string other = dir.file("other.inf");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const ino_t before = inode();
    EXPECT_EQ(save_settings(), 0);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(read_bytes(other), new_bytes());
    EXPECT_EQ(read_bytes(path), new_bytes());
}

TEST_F(SaveFailure, InPlaceWriteCutsALongerFile) {
    Bytes longer = old_bytes;
    longer.resize(CONFIG_RECORD_SIZE, 0x66);
    write_bytes(path, longer);
    ASSERT_EQ(link(path.c_str(), dir.file("other.inf").c_str()), 0);
    EXPECT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(path), new_bytes());
}

// A write in place that fails after its first byte went: the save says the file may
// hold the new settings, or part of them (never that it is as it was), and a failure
// before any byte went says the file is as it was.
struct InPlaceFault {
    const char* name;
    size_t write_bytes_before_failure; // SIZE_MAX: the writes all go through
    bool truncate_fails, fsync_fails;
    ::SaveFailure expected;
};

int failing_truncate(int, off_t) {
    errno = EIO;
    return -1;
}

int failing_fsync(int) {
    errno = EIO;
    return -1;
}

const InPlaceFault IN_PLACE_FAULTS[] = {
    {"fsync", SIZE_MAX, false, true, ::SaveFailure::partly_written},
    {"ftruncate", SIZE_MAX, true, false, ::SaveFailure::partly_written},
    {"a write after 200 bytes", 200, false, false, ::SaveFailure::partly_written},
    {"the first write", 0, false, false, ::SaveFailure::system_error},
};

TEST_F(SaveFailure, InPlaceWriteFailingPartWaySaysTheFileMayBePartlyWritten) {
    ASSERT_EQ(link(path.c_str(), dir.file("other.inf").c_str()), 0);
    for (const InPlaceFault& c : IN_PLACE_FAULTS) {
        SCOPED_TRACE(c.name);
        write_bytes(path, old_bytes);
        bytes_before_failure = c.write_bytes_before_failure;
        if (c.write_bytes_before_failure != SIZE_MAX) settings_write_call = failing_write;
        if (c.truncate_fails) settings_truncate_call = failing_truncate;
        if (c.fsync_fails) settings_fsync_call = failing_fsync;
        errno = 0;
        const int result = save_settings();
        const int error = errno;
        reset_safe_write_state();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(save_failure, c.expected);
        EXPECT_EQ(error, c.write_bytes_before_failure != SIZE_MAX ? ENOSPC : EIO);
        const Bytes now = read_bytes(path);
        if (c.expected == ::SaveFailure::system_error) {
            EXPECT_EQ(now, old_bytes);
        } else {
            const size_t written = std::min(c.write_bytes_before_failure, new_bytes().size());
            ASSERT_GE(now.size(), written);
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + long(written), new_bytes().begin()))
                << "the new bytes went into the file";
        }
    }
}

} // namespace
