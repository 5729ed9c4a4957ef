// The writers' lock: an open file description lock on ".NAME.lock" beside the settings,
// opened write-only through the directory kept from load. A lock on an open description
// is shared by nothing else, so two writers in one process exclude each other as two
// processes do; the kernel drops it when the descriptor closes, which a process ended by
// any signal does; and it meets no lock another program takes on the settings file itself.
#include "safekeeping/save_lock.h"

#include "safekeeping/lock_file_access.h"
#include "safekeeping/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

constexpr int DEFAULT_WAIT_MS = 10000;
int save_lock_wait_ms = DEFAULT_WAIT_MS;
int save_lock_notice_ms = 0;
void (*save_lock_wait_notice)(const std::string& name, bool waiting) = nullptr;

namespace {

constexpr char ACCESS_ACL[] = "system.posix_acl_access";

std::string refusal;

constexpr char TOO_OPEN[] = "opens to users who may not write the settings";

long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void pause_ms(long ms) {
    const timespec pause = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

void close_quietly(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

// What one look at the lock file came to.
enum class Opened {
    ready,       // open for writing and judged sound
    again,       // another writer is making it this moment: look again
    refused,     // refusal says why
    unavailable, // errno says why
};

Opened refuse(const std::string& lock_name, const char* why, int error) {
    refusal = "lock file " + lock_name + ": " + why;
    errno = error;
    return Opened::refused;
}

// The status a lock file is judged by: the settings file's, or, while there is none,
// the directory's (whoever may make the file there may write it). file_there says which.
bool status_to_judge_by(int dir_fd, const std::string& name, struct stat& like, bool& file_there) {
    file_there =
        fstatat(dir_fd, name.c_str(), &like, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(like.st_mode);
    return file_there || fstat(dir_fd, &like) == 0;
}

// The write bits a lock file wants: the settings file's own, or, for a file about to be
// made, those it will get (read and write less the umask).
mode_t wanted_bits(const struct stat& like, bool file_there) {
    if (file_there) return like.st_mode & 0222;
    const mode_t mask = umask(0);
    umask(mask);
    return 0222 & ~mask;
}

// Gives a lock file this user owns the access it should have: the settings file's owner
// (root can give it) and group where it can, no ACL inherited from the directory, and the
// settings file's write bits less any class of non-writers.
void fit_lock_file(int fd, const struct stat& like, bool file_there) {
    const int saved = errno;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        if (file_there && geteuid() == 0 && info.st_uid != like.st_uid)
            (void)fchown(fd, like.st_uid, like.st_gid);
        else if (file_there && info.st_gid != like.st_gid)
            (void)fchown(fd, uid_t(-1), like.st_gid); // refused when not in the group
        remove_attribute_of(fd, ACCESS_ACL);
        if (fstat(fd, &info) == 0) {
            const mode_t mode = lock_file_mode(wanted_bits(like, file_there), info.st_gid, like);
            if ((info.st_mode & 07777) != mode) (void)fchmod(fd, mode);
        }
    }
    errno = saved;
}

// Makes the lock file, with its access in place before anyone can open it: a file without
// a name, given its access, then linked in under the name; where the file system can't
// make a file without a name, under the name with no access at all until it has its own.
// again when another writer made it first.
Opened make_lock_file(int dir_fd, const std::string& lock_name, const struct stat& like,
                      bool file_there, int& fd) {
    fd = open_unnamed_file(dir_fd, 0);
    if (fd >= 0) {
        fit_lock_file(fd, like, file_there);
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (linkat(AT_FDCWD, self, dir_fd, lock_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return Opened::ready;
        const int error = errno;
        close(fd);
        fd = -1;
        if (error == EEXIST) return Opened::again;
        // Linking in may be refused where making the file was not (no /proc): by name.
    }
    fd = openat(dir_fd, lock_name.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return errno == EEXIST ? Opened::again : Opened::unavailable;
    return Opened::ready;
}

// A lock file of this user's own with no access at all, left so by a writer that ended
// between making it under its name and giving it its access: given its access through a
// descriptor of it as a path, so that a link put in its place is never followed.
bool repair_unopenable(int dir_fd, const std::string& lock_name, const struct stat& like,
                       bool file_there) {
    const int path_fd = open_file_path_only(dir_fd, lock_name.c_str());
    if (path_fd < 0) return false;
    struct stat info {};
    bool repaired = false;
    if (fstat(path_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 07777) == 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", path_fd);
        const mode_t mode = lock_file_mode(wanted_bits(like, file_there), info.st_gid, like);
        repaired = mode != 0 && chmod(self, mode) == 0;
    }
    close(path_fd);
    return repaired;
}

bool has_access_acl(int fd) {
    return get_attribute_of(fd, ACCESS_ACL, nullptr, 0) >= 0;
}

// Opens (or makes) the lock file lock_name for the settings file name, and judges it.
Opened open_lock_file(int dir_fd, const std::string& name, const std::string& lock_name, int& fd) {
    fd = -1;
    struct stat like {};
    bool file_there = false;
    if (!status_to_judge_by(dir_fd, name, like, file_there)) return Opened::unavailable;
    const uid_t self = geteuid();
    const bool self_may_write = user_may_write(self, like);

    struct stat seen {};
    if (fstatat(dir_fd, lock_name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return Opened::unavailable;
        // Made only by a writer.
        if (!self_may_write) {
            errno = EACCES;
            return Opened::unavailable;
        }
        const Opened made = make_lock_file(dir_fd, lock_name, like, file_there, fd);
        if (made != Opened::ready) return made;
    } else {
        if (S_ISLNK(seen.st_mode)) return refuse(lock_name, "a symbolic link", ELOOP);
        if (!S_ISREG(seen.st_mode)) return refuse(lock_name, "not a regular file", EINVAL);
        // Judged before it is opened too: one that its owner, a user who may not write
        // the settings, left without access for writers must not make them wait or go
        // without the lock. One of this user's own is put right once it is open.
        const bool own = seen.st_uid == self && self_may_write;
        if (!own && !lock_opens_only_to_writers(seen, false, like))
            return refuse(lock_name, TOO_OPEN, EPERM);
        fd = openat(dir_fd, lock_name.c_str(),
                    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP) return refuse(lock_name, "a symbolic link", ELOOP);
            if (errno == EISDIR || errno == ENXIO)
                return refuse(lock_name, "not a regular file", EINVAL);
            if (errno == ENOENT) return Opened::again;
            // No bits at all: another writer has just made it, or one of this user's
            // own ended before it gave the file its access.
            if (errno == EACCES && (seen.st_mode & 07777) == 0) {
                if (own) repair_unopenable(dir_fd, lock_name, like, file_there);
                return Opened::again;
            }
            return Opened::unavailable;
        }
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close_quietly(fd);
        fd = -1;
        return Opened::unavailable;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        fd = -1;
        return refuse(lock_name, "not a regular file", EINVAL);
    }
    // A lock file of this user's own follows the settings file's access as it is now.
    if (info.st_uid == self && self_may_write) {
        fit_lock_file(fd, like, file_there);
        fstat(fd, &info);
    }
    if (!lock_opens_only_to_writers(info, has_access_acl(fd), like)) {
        close(fd);
        fd = -1;
        return refuse(lock_name, TOO_OPEN, EPERM);
    }
    return Opened::ready;
}

} // namespace

void reset_save_lock_state() {
    save_lock_wait_ms = DEFAULT_WAIT_MS;
    save_lock_notice_ms = 0;
    save_lock_wait_notice = nullptr;
    refusal.clear();
}

std::string lock_file_name(const std::string& name) {
    return "." + name + ".lock";
}

const std::string& save_lock_refusal() {
    return refusal;
}

int lock_whole_file(int fd) {
    return try_exclusive_lock(fd) ? 0 : -1;
}

LockOutcome take_save_lock(int dir_fd, const std::string& name, SaveLock& lock, int wait_ms) {
    release_save_lock(lock);
    refusal.clear();
    struct stat dir_info {};
    if (fstat(dir_fd, &dir_info) != 0) return LockOutcome::unavailable;
    const std::string lock_name = lock_file_name(name);

    // Polled rather than blocking, so that a writer stopped while it holds the lock (a
    // suspended job) costs the next one a bounded wait and a reason, not a hang.
    const long long start = now_ms();
    bool noticed = false;
    long pause = 1;
    // A short pause before the next try; false when the wait is over.
    auto wait_more = [&] {
        const long long now = now_ms();
        if (now - start >= wait_ms) return false;
        if (!noticed && save_lock_wait_notice && now - start >= save_lock_notice_ms) {
            noticed = true;
            save_lock_wait_notice(name, true);
        }
        pause_ms(pause);
        if (pause < 4) pause *= 2;
        return true;
    };
    auto outcome = [&](LockOutcome result) {
        if (noticed) {
            const int saved = errno;
            save_lock_wait_notice(name, false);
            errno = saved;
        }
        return result;
    };

    int fd = -1;
    for (;;) {
        const Opened opened = open_lock_file(dir_fd, name, lock_name, fd);
        if (opened == Opened::ready) break;
        if (opened == Opened::refused) return outcome(LockOutcome::refused);
        if (opened == Opened::unavailable) return outcome(LockOutcome::unavailable);
        if (!wait_more()) {
            errno = EWOULDBLOCK;
            return outcome(LockOutcome::busy);
        }
    }
    while (lock_whole_file(fd) != 0) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            close_quietly(fd);
            return outcome(LockOutcome::unavailable); // a file system without such locks
        }
        if (!wait_more()) {
            close(fd);
            errno = EWOULDBLOCK;
            return outcome(LockOutcome::busy);
        }
    }
    lock.fd = fd;
    lock.dev = dir_info.st_dev;
    lock.ino = dir_info.st_ino;
    return outcome(LockOutcome::taken);
}

void release_save_lock(SaveLock& lock) {
    if (lock.fd >= 0) close_quietly(lock.fd); // the only descriptor of the description
    lock = SaveLock{};
}

bool save_lock_covers(const SaveLock& lock, int dir_fd) {
    struct stat info {};
    return lock.fd >= 0 && fstat(dir_fd, &info) == 0 && info.st_dev == lock.dev &&
           info.st_ino == lock.ino;
}
