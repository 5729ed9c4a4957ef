// Saving as compare-and-swap: the file is written only when it holds what was read, seen
// byte for byte (a same-size edit with its time put back included) and by name (a file
// renamed over it, a link swapped to another file); and the writers' lock, which leaves
// nothing beside the file but its lock file and ends with its holder.
#include "safekeeping/safe_write.h"
#include "safekeeping/save_lock.h"
#include "safekeeping/system_calls.h"
#include "settings/compare_and_swap.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <csignal>
#include <sys/time.h>

namespace {

class Swap : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    Bytes original = default_settings_image();
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
        write_bytes(path, original);
        load_settings();
        poll_period = 42; // the sysop's edit
    }
    static Bytes other_program_bytes() {
        Bytes other = default_settings_image();
        put_word(other, OFF_POLL_PERIOD, 9);
        return other;
    }
};

TEST_F(Swap, UnchangedFileIsWritten) {
    DiskState now;
    ASSERT_EQ(save_unless_changed(now), SwapResult::written);
    EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), 42);
    // The written file is what the next save expects.
    poll_period = 43;
    ASSERT_EQ(save_unless_changed(now), SwapResult::written);
    EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), 43);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".tamrk.inf.lock", "tamrk.inf"}));
}

// Same size, same modification time: only the bytes tell.
TEST_F(Swap, SameSizeEditWithItsTimePutBackIsAChange) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const Bytes other = other_program_bytes();
    ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);

    DiskState now;
    ASSERT_EQ(save_unless_changed(now), SwapResult::changed);
    EXPECT_EQ(read_bytes(path), other);
    EXPECT_EQ(now.bytes, other);
    // Once the change is taken in (the sysop chose Overwrite), the save goes ahead.
    accept_disk_state(now);
    ASSERT_EQ(save_unless_changed(now), SwapResult::written);
    EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), 42);
}

// Read again by name: the file loaded is still open nowhere, and a new one renamed over
// it is what counts.
TEST_F(Swap, FileRenamedOverItIsAChange) {
    write_bytes(dir.file("new"), other_program_bytes());
    ASSERT_EQ(rename(dir.file("new").c_str(), path.c_str()), 0);
    DiskState now;
    ASSERT_EQ(save_unless_changed(now), SwapResult::changed);
    EXPECT_EQ(read_bytes(path), other_program_bytes());
}

TEST_F(Swap, FileRenamedOverItWithTheSameBytesIsNoChange) {
    write_bytes(dir.file("new"), original);
    ASSERT_EQ(rename(dir.file("new").c_str(), path.c_str()), 0);
    DiskState now;
    EXPECT_EQ(save_unless_changed(now), SwapResult::written);
}

TEST_F(Swap, FileMadeOrRemovedMeanwhileIsAChange) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    DiskState now;
    ASSERT_EQ(save_unless_changed(now), SwapResult::changed);
    EXPECT_EQ(now.presence, DiskState::missing);
    EXPECT_FALSE(access(path.c_str(), F_OK) == 0);

    // Missing at load, there at save.
    load_settings();
    write_bytes(path, original);
    ASSERT_EQ(save_unless_changed(now), SwapResult::changed);
    EXPECT_EQ(read_bytes(path), original);
}

// The settings name leads elsewhere at save than at load, to a file with the same bytes:
// changed. The link swapped is the name itself, or a directory on the way. Taken in, the
// save writes under the name resolved at load.
struct LinkSwap {
    const char* name;
    const char* settings_name; // under the scratch directory
    const char* link;          // the link that is swapped
    const char* at_load;       // what it leads to at load, and then at save
    const char* at_save;
    const char* file_at_load; // the files these lead to
    const char* file_at_save;
};

const LinkSwap LINK_SWAPS[] = {
    {"the name", "link", "link", "a/t.inf", "b/t.inf", "a/t.inf", "b/t.inf"},
    {"the name, in one directory", "link", "link", "a/t.inf", "a/u.inf", "a/t.inf", "a/u.inf"},
    {"a directory on the way", "d/t.inf", "d", "a", "b", "a/t.inf", "b/t.inf"},
};

TEST_F(Swap, SwappedLinkIsAChange) {
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0700), 0);
    for (const LinkSwap& c : LINK_SWAPS) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"a/t.inf", "a/u.inf", "b/t.inf"})
            write_bytes(dir.file(file), original);
        const std::string link = dir.file(c.link);
        unlink(link.c_str());
        ASSERT_EQ(symlink(c.at_load, link.c_str()), 0);
        name_settings_file(dir.file(c.settings_name));
        load_settings();
        poll_period = 42;

        ASSERT_EQ(unlink(link.c_str()), 0);
        ASSERT_EQ(symlink(c.at_save, link.c_str()), 0);
        DiskState now;
        ASSERT_EQ(save_unless_changed(now), SwapResult::changed);
        EXPECT_EQ(read_bytes(dir.file(c.file_at_load)), original);
        EXPECT_EQ(read_bytes(dir.file(c.file_at_save)), original);
        EXPECT_EQ(now.bytes, original) << "the bytes under the name resolved at load";

        accept_disk_state(now);
        ASSERT_EQ(save_unless_changed(now), SwapResult::written);
        EXPECT_EQ(get_word(read_bytes(dir.file(c.file_at_load)), OFF_POLL_PERIOD), 42);
        EXPECT_EQ(read_bytes(dir.file(c.file_at_save)), original);
        ASSERT_EQ(unlink(link.c_str()), 0);
    }
}

// A write in place that failed part way left this program's own bytes: the next save
// expects them, and writes, rather than take them for another program's change.
TEST_F(Swap, PartlyWrittenFileIsNoChangeForTheNextSave) {
    ASSERT_EQ(link(path.c_str(), dir.file("other.inf").c_str()), 0); // written in place
    settings_fsync_call = [](int) {
        errno = EIO;
        return -1;
    };
    DiskState now;
    ASSERT_EQ(save_unless_changed(now), SwapResult::failed);
    EXPECT_EQ(save_failure, SaveFailure::partly_written);
    EXPECT_EQ(errno, EIO);
    reset_safe_write_state();
    poll_period = 43;
    ASSERT_EQ(save_unless_changed(now), SwapResult::written);
    EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), 43);
}

// The lock excludes a second writer, in this process or another, and leaves nothing
// beside the file but its own lock file, empty and unreadable.
TEST_F(Swap, LockExcludesOtherWritersAndLeavesOnlyItsLockFile) {
    const int dir_fd = loaded_settings.location.dir_fd;
    SaveLock held;
    ASSERT_EQ(take_save_lock(dir_fd, "tamrk.inf", held), LockOutcome::taken);
    SaveLock second;
    EXPECT_EQ(take_save_lock(dir_fd, "tamrk.inf", second, 0), LockOutcome::busy);
    EXPECT_EQ(errno, EWOULDBLOCK);
    const ChildOutcome child = run_in_child(
        [] {
            DiskState now;
            save_lock_wait_ms = 200;
            return int(save_unless_changed(now));
        },
        false);
    EXPECT_EQ(child.result, int(SwapResult::failed)) << "the other writer waited, then gave up";
    EXPECT_EQ(child.error, EWOULDBLOCK);
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".tamrk.inf.lock", "tamrk.inf"}));
    struct stat lock_file {};
    ASSERT_EQ(lstat(dir.file(".tamrk.inf.lock").c_str(), &lock_file), 0);
    EXPECT_TRUE(S_ISREG(lock_file.st_mode));
    EXPECT_EQ(lock_file.st_size, 0);
    EXPECT_EQ(lock_file.st_mode & 0444, 0u) << "nobody may open it for reading";
    release_save_lock(held);
    EXPECT_EQ(take_save_lock(dir_fd, "tamrk.inf", second, 0), LockOutcome::taken);
    release_save_lock(second);
}

// A directory the user may write and search but not read is locked as any other: the
// lock file is made and opened through the directory opened as a path, and a change by
// another program is still seen.
TEST_F(Swap, UnreadableDirectoryGetsTheLock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a directory its user can't read";
    if (!have_path_only_open) GTEST_SKIP() << "no directory opened as a path on this system";
    ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
    const std::string wx = dir.file("wx");
    ASSERT_EQ(mkdir(wx.c_str(), 0700), 0);
    ASSERT_EQ(chmod(wx.c_str(), 0733), 0); // past the umask
    const std::string file = wx + "/t.inf";
    write_bytes(file, original);
    ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
    for (const bool other_program_writes : {false, true}) {
        SCOPED_TRACE(other_program_writes ? "changed meanwhile" : "unchanged");
        write_bytes(file, original);
        const ChildOutcome child = run_unprivileged([&] {
            name_settings_file(file);
            load_settings();
            if (!loaded_settings.location.dir_path_only) return 11;
            SaveLock lock;
            if (take_save_lock(loaded_settings.location.dir_fd, "t.inf", lock, 0) !=
                LockOutcome::taken)
                return 10;
            release_save_lock(lock);
            poll_period = 42;
            if (other_program_writes) write_bytes(file, other_program_bytes());
            DiskState now;
            return int(save_unless_changed(now));
        });
        ASSERT_NE(child.result, 11) << "the directory was readable after all";
        ASSERT_NE(child.result, 10) << "the lock was not taken: " << strerror(child.error);
        if (other_program_writes) {
            EXPECT_EQ(child.result, int(SwapResult::changed));
            EXPECT_EQ(read_bytes(file), other_program_bytes());
        } else {
            EXPECT_EQ(child.result, int(SwapResult::written)) << strerror(child.error);
            EXPECT_EQ(get_word(read_bytes(file), OFF_POLL_PERIOD), 42);
        }
    }
    struct stat lock_file {};
    ASSERT_EQ(lstat((wx + "/.t.inf.lock").c_str(), &lock_file), 0);
    EXPECT_EQ(lock_file.st_uid, NOBODY);
}

// A lock held on another directory of the same file system covers nothing here: a save
// under it counts the file as changed and writes nothing.
TEST_F(Swap, LockOnAnotherDirectoryOfTheSameFileSystemIsNoLock) {
    const std::string other = dir.file("other");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    const int other_fd = open(other.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other_fd, 0);
    SaveLock lock;
    ASSERT_EQ(take_save_lock(other_fd, "tamrk.inf", lock, 0), LockOutcome::taken);
    EXPECT_TRUE(save_lock_covers(lock, other_fd));
    EXPECT_FALSE(save_lock_covers(lock, loaded_settings.location.dir_fd));
    DiskState now;
    EXPECT_EQ(save_unless_changed_locked(lock, now), SwapResult::changed);
    EXPECT_EQ(read_bytes(path), original);
    release_save_lock(lock);
    close(other_fd);
}

// A writer killed while it holds the lock leaves it free for the next one at once.
TEST_F(Swap, LockEndsWithAWriterKilledHoldingIt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveLock lock;
        if (take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock) !=
            LockOutcome::taken)
            _exit(1);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    SaveLock lock;
    EXPECT_EQ(take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 0),
              LockOutcome::busy);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 0),
              LockOutcome::taken);
    release_save_lock(lock);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".tamrk.inf.lock", "tamrk.inf"}));
}

} // namespace
