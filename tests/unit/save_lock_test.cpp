// The writers' lock file: locks that readers may take (on the directory, on the settings
// file) never hold up a save; the lock file gets the settings file's write bits and no
// read bit, opens to nobody who can't write the settings, and one that is a link, not a
// regular file, or open to others is refused by name; a wait says so once it lasts.
#include "safekeeping/lock_file_access.h"
#include "safekeeping/save_lock.h"
#include "safekeeping/system_calls.h"
#include "settings/compare_and_swap.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <csignal>
#include <sys/file.h>
#include <sys/xattr.h>

namespace {

const char LOCK_NAME[] = ".tamrk.inf.lock";

// A reader of the settings: a child process (nobody, when the tests run as root) that
// takes a lock of its own with take() and holds it until the end of the test.
class Reader {
  public:
    explicit Reader(const std::function<bool()>& take) {
        int ready[2];
        if (pipe(ready) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            const bool dropped = geteuid() != 0 || (setgroups(0, nullptr) == 0 &&
                                                    setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
            const char held = dropped && take() ? 1 : 0;
            if (write(ready[1], &held, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char held = 0;
        holds_ = read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~Reader() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    bool holds() const { return holds_; }

  private:
    pid_t child_ = -1;
    bool holds_ = false;
};

// A read lock on the whole of the file open as fd: a process's own (F_SETLK) or its open
// description's (F_OFD_SETLK).
bool read_lock(int fd, int command) {
    struct flock whole {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, command, &whole) == 0;
}

class Lock : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    std::string lock_path = dir.file(LOCK_NAME);
    void SetUp() override {
        // Readable by all, as a settings file shared with readers is.
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        set_startup_defaults();
        name_settings_file(path);
        write_bytes(path, default_settings_image());
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        load_settings();
        poll_period = 42;
    }
    void TearDown() override { reset_save_lock_state(); }
    int dir_fd() const { return loaded_settings.location.dir_fd; }
    LockOutcome take_once() {
        SaveLock lock;
        const LockOutcome outcome = take_save_lock(dir_fd(), "tamrk.inf", lock, 0);
        release_save_lock(lock);
        return outcome;
    }
    struct stat lock_status() const {
        struct stat info {};
        EXPECT_EQ(lstat(lock_path.c_str(), &info), 0);
        return info;
    }
};

// Whatever lock a reader takes on the directory or on the settings file itself, the save
// goes through at once: no wait at all is allowed for it.
struct ReaderLock {
    const char* name;
    bool on_directory;
    std::function<bool(int fd)> take;
};

const ReaderLock READER_LOCKS[] = {
    {"an exclusive flock on the directory", true, [](int fd) { return flock(fd, LOCK_EX) == 0; }},
    {"a shared flock on the directory", true, [](int fd) { return flock(fd, LOCK_SH) == 0; }},
    {"a record read lock on the settings file", false,
     [](int fd) { return read_lock(fd, F_SETLK); }},
    {"an open file description read lock on the settings file", false,
     [](int fd) { return read_lock(fd, F_OFD_SETLK); }},
    {"a shared flock on the settings file", false, [](int fd) { return flock(fd, LOCK_SH) == 0; }},
};

TEST_F(Lock, NoReadersLockHoldsUpASave) {
    save_lock_wait_ms = 0;
    for (const ReaderLock& c : READER_LOCKS) {
        SCOPED_TRACE(c.name);
        const std::string target = c.on_directory ? dir.path : path;
        Reader reader([&] {
            const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
            return fd >= 0 && c.take(fd);
        });
        ASSERT_TRUE(reader.holds()) << "the reader could not take its lock";
        DiskState now;
        EXPECT_EQ(save_unless_changed(now), SwapResult::written)
            << save_failure_reason(save_failure, save_error);
        EXPECT_EQ(get_word(read_bytes(path), OFF_POLL_PERIOD), poll_period);
        ++poll_period;
    }
}

// The lock file has the settings file's write bits and none to read; nobody who may not
// write the settings can open it, for reading or writing, nor take the lock.
TEST_F(Lock, LockFileOpensOnlyToWriters) {
    struct Case {
        mode_t settings, lock;
    };
    for (const Case c : {Case{0644, 0200}, Case{0664, 0220}, Case{0666, 0222}, Case{0600, 0200}}) {
        SCOPED_TRACE(c.settings);
        unlink(lock_path.c_str());
        ASSERT_EQ(chmod(path.c_str(), c.settings), 0);
        ASSERT_EQ(take_once(), LockOutcome::taken);
        const struct stat info = lock_status();
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.lock);
        EXPECT_EQ(info.st_size, 0);
        if (geteuid() != 0 || c.settings & S_IWOTH) continue;
        // nobody may not write these settings.
        const ChildOutcome reader = run_unprivileged([&] {
            if (open(lock_path.c_str(), O_RDONLY) >= 0) return 1;
            if (open(lock_path.c_str(), O_WRONLY) >= 0) return 2;
            name_settings_file(path);
            load_settings();
            SaveLock lock;
            return take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 0) ==
                           LockOutcome::taken
                       ? 3
                       : 0;
        });
        EXPECT_EQ(reader.result, 0) << "opened for reading (1), writing (2) or locked (3)";
    }
}

// Root's lock file belongs to the settings file's owner and group, so that the owner's
// own saves can open it.
TEST_F(Lock, RootsLockFileBelongsToTheSettingsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the settings file to another user";
    ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(take_once(), LockOutcome::taken);
    const struct stat info = lock_status();
    EXPECT_EQ(info.st_uid, NOBODY);
    EXPECT_EQ(info.st_gid, NOBODY);
    EXPECT_EQ(info.st_mode & 07777, 0200u);
    const ChildOutcome owner = run_unprivileged([&] {
        name_settings_file(path);
        load_settings();
        DiskState now;
        poll_period = 43;
        return int(save_unless_changed(now));
    });
    EXPECT_EQ(owner.result, int(SwapResult::written)) << strerror(owner.error);
}

// While there is no settings file yet, the lock file gets the write bits the new file
// will get: read and write less the umask (judged against the directory, since whoever
// may make the file there may write it).
TEST_F(Lock, LockFileForANewFileFollowsTheUmask) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    // A directory its group may write: a new file there may be the group's to write too.
    ASSERT_EQ(chmod(dir.path.c_str(), 0775), 0);
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        unlink(lock_path.c_str());
        const mode_t old = umask(mask);
        const LockOutcome outcome = take_once();
        umask(old);
        ASSERT_EQ(outcome, LockOutcome::taken);
        EXPECT_EQ(lock_status().st_mode & 07777, 0222 & ~mask);
    }
}

// A lock file of this user's own follows the settings file's access when it changes.
TEST_F(Lock, OwnLockFileFollowsTheSettingsAccess) {
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(take_once(), LockOutcome::taken);
    EXPECT_EQ(lock_status().st_mode & 07777, 0220u);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(take_once(), LockOutcome::taken);
    EXPECT_EQ(lock_status().st_mode & 07777, 0200u);
}

// A lock file of the user's own that has no access at all (its maker ended before it gave
// the file its bits) is given them by the user's next save, not waited on for good.
TEST_F(Lock, OwnLockFileLeftWithoutAccessIsGivenIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another user";
    if (!have_path_only_open) GTEST_SKIP() << "no file opened as a path on this system";
    const std::string own = dir.file("own");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string settings = own + "/tamrk.inf", lock_file = own + "/.tamrk.inf.lock";
    write_bytes(settings, default_settings_image());
    ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
    write_bytes(lock_file, {});
    ASSERT_EQ(chmod(lock_file.c_str(), 0), 0);
    for (const std::string& name : {own, settings, lock_file})
        ASSERT_EQ(chown(name.c_str(), NOBODY, NOBODY), 0);
    const ChildOutcome owner = run_unprivileged([&] {
        name_settings_file(settings);
        load_settings();
        SaveLock lock;
        return int(take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 200));
    });
    EXPECT_EQ(owner.result, int(LockOutcome::taken)) << strerror(owner.error);
    struct stat info {};
    ASSERT_EQ(lstat(lock_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0200u);
}

// Another user's lock file that writers can't open is refused by name, not waited on
// (no bits at all) or gone without (bits for its owner alone).
TEST_F(Lock, LockFileThatWritersCantOpenIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to other users";
    const std::string own = dir.file("own");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string settings = own + "/tamrk.inf", lock_file = own + "/.tamrk.inf.lock";
    write_bytes(settings, default_settings_image());
    ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
    for (const std::string& name : {own, settings})
        ASSERT_EQ(chown(name.c_str(), NOBODY, NOBODY), 0);
    for (const mode_t mode : {mode_t(0), mode_t(0200)}) {
        SCOPED_TRACE(mode);
        unlink(lock_file.c_str());
        write_bytes(lock_file, {});
        ASSERT_EQ(chmod(lock_file.c_str(), mode), 0);
        ASSERT_EQ(chown(lock_file.c_str(), 4242, 4242), 0); // a user who may not write
        const ChildOutcome writer = run_unprivileged([&] {
            name_settings_file(settings);
            load_settings();
            SaveLock lock;
            return int(take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 200));
        });
        EXPECT_EQ(writer.result, int(LockOutcome::refused)) << strerror(writer.error);
    }
}

// Lock files that are no lock file to trust: refused by name, and the save writes nothing.
// (A lock file of this user's own is put right instead: see above.)
TEST_F(Lock, UnsafeLockFileIsRefusedByName) {
    struct Case {
        const char* name;
        std::function<bool()> make; // makes the lock file
        bool others;                // needs root: the settings and lock file are nobody's
        const char* why;
    };
    const std::string target = dir.file("elsewhere");
    // A lock file of nobody's with these bits.
    auto nobodys = [&](mode_t mode) {
        const int fd = open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
        return fd >= 0 && fchown(fd, NOBODY, NOBODY) == 0 && fchmod(fd, mode) == 0 &&
               close(fd) == 0;
    };
    const Case cases[] = {
        {"a symbolic link", [&] { return symlink(target.c_str(), lock_path.c_str()) == 0; }, false,
         "a symbolic link"},
        {"a dangling symbolic link", [&] { return symlink("nowhere", lock_path.c_str()) == 0; },
         false, "a symbolic link"},
        {"a directory", [&] { return mkdir(lock_path.c_str(), 0200) == 0; }, false,
         "not a regular file"},
        {"a pipe", [&] { return mkfifo(lock_path.c_str(), 0200) == 0; }, false,
         "not a regular file"},
        {"readable by all", [&] { return nobodys(0644); }, true,
         "opens to users who may not write the settings"},
        {"readable by its owner's group", [&] { return nobodys(0240); }, true,
         "opens to users who may not write the settings"},
        {"writable by a group that may not write the settings", [&] { return nobodys(0220); }, true,
         "opens to users who may not write the settings"},
        {"owned by a user who may not write the settings",
         [&] { return chown(path.c_str(), 0, 0) == 0 && nobodys(0200); }, true,
         "opens to users who may not write the settings"},
    };
    write_bytes(target, {});
    ASSERT_EQ(chmod(target.c_str(), 0200), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove(lock_path.c_str());
        if (c.others && geteuid() != 0) {
            std::printf("skipped: %s (needs root to make files of another user)\n", c.name);
            continue;
        }
        if (c.others) {
            ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
        }
        ASSERT_TRUE(c.make());
        const Bytes before = read_bytes(path);
        EXPECT_EQ(take_once(), LockOutcome::refused);
        EXPECT_EQ(save_lock_refusal(), std::string("lock file ") + LOCK_NAME + ": " + c.why);
        DiskState now;
        EXPECT_EQ(save_unless_changed(now), SwapResult::failed);
        EXPECT_EQ(save_failure, SaveFailure::lock_refused);
        EXPECT_EQ(read_bytes(path), before) << "nothing is written";
        EXPECT_EQ(read_bytes(target), Bytes{}) << "a link's target is never opened";
    }
}

// A wait that lasts says so once, and says when it ends; a lock that is free at once
// says nothing.
TEST_F(Lock, LongWaitIsAnnouncedOnce) {
    static std::vector<std::string> notices;
    notices.clear();
    save_lock_wait_notice = [](const std::string& name, bool waiting) {
        notices.push_back(name + (waiting ? " waiting" : " done"));
    };
    save_lock_notice_ms = 20;
    ASSERT_EQ(take_once(), LockOutcome::taken);
    EXPECT_TRUE(notices.empty());

    SaveLock held;
    ASSERT_EQ(take_save_lock(dir_fd(), "tamrk.inf", held), LockOutcome::taken);
    SaveLock second;
    EXPECT_EQ(take_save_lock(dir_fd(), "tamrk.inf", second, 200), LockOutcome::busy);
    EXPECT_EQ(notices, (std::vector<std::string>{"tamrk.inf waiting", "tamrk.inf done"}));
    release_save_lock(held);
}

// The judge itself, for owners, groups and the bits of both files.
TEST(LockFileAccess, EveryClassThatMayOpenItMayWriteTheSettings) {
    struct stat settings {};
    settings.st_uid = 1000;
    settings.st_gid = 2000;
    settings.st_mode = S_IFREG | 0664;
    struct stat lock = settings;
    lock.st_mode = S_IFREG | 0220;
    EXPECT_TRUE(lock_opens_only_to_writers(lock, false, settings));
    EXPECT_FALSE(lock_opens_only_to_writers(lock, true, settings)) << "an ACL may name anyone";
    lock.st_mode = S_IFREG | 0240;
    EXPECT_TRUE(lock_opens_only_to_writers(lock, false, settings)) << "writers may read it";
    lock.st_mode = S_IFREG | 0204;
    EXPECT_FALSE(lock_opens_only_to_writers(lock, false, settings)) << "all may read it";
    lock.st_mode = S_IFREG | 0222;
    EXPECT_FALSE(lock_opens_only_to_writers(lock, false, settings)) << "all may write it";
    lock.st_mode = S_IFREG | 0220;
    lock.st_gid = 2001;
    EXPECT_FALSE(lock_opens_only_to_writers(lock, false, settings)) << "another group";
    lock.st_mode = S_IFREG | 0200;
    EXPECT_TRUE(lock_opens_only_to_writers(lock, false, settings));
    lock.st_uid = 0;
    EXPECT_TRUE(lock_opens_only_to_writers(lock, false, settings)) << "root may write";
    settings.st_mode = S_IFREG | 0444;
    lock.st_uid = 1000;
    EXPECT_FALSE(lock_opens_only_to_writers(lock, false, settings)) << "the owner may not write";
    settings.st_mode = S_IFREG | 0666;
    lock.st_uid = 4242;
    lock.st_mode = S_IFREG | 0222;
    EXPECT_TRUE(lock_opens_only_to_writers(lock, false, settings)) << "all may write both";

    settings.st_mode = S_IFREG | 0664;
    EXPECT_EQ(lock_file_mode(0220, 2000, settings), 0220u);
    EXPECT_EQ(lock_file_mode(0220, 2001, settings), 0200u) << "a group that may not write";
    EXPECT_EQ(lock_file_mode(0666, 2000, settings), 0220u) << "never a read bit";
}

} // namespace
