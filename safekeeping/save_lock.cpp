// The writers' lock: flock(2) on a descriptor of the settings file's directory that the
// lock opens for itself. A lock on an open description is shared by nothing else, so two
// writers in one process exclude each other as two processes do; and the kernel drops it
// when the descriptor closes, which a process ended by any signal does.
#include "safekeeping/save_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

constexpr int DEFAULT_WAIT_MS = 10000;
int save_lock_wait_ms = DEFAULT_WAIT_MS;

void reset_save_lock_state() {
    save_lock_wait_ms = DEFAULT_WAIT_MS;
}

namespace {

long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void pause_ms(long ms) {
    const timespec pause = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

} // namespace

bool take_save_lock(int dir_fd, SaveLock& lock, int wait_ms) {
    release_save_lock(lock);
    // A descriptor of our own: the one kept from load is shared with the save's other
    // work and could carry a lock from an earlier round.
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    // Polled rather than blocking, so that a writer stopped while it holds the lock (a
    // suspended job) costs the next one a bounded wait and a reason, not a hang.
    const long long deadline = now_ms() + wait_ms;
    long pause = 1;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || now_ms() >= deadline) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        pause_ms(pause);
        if (pause < 4) pause *= 2;
    }
    lock.fd = fd;
    lock.dev = info.st_dev;
    lock.ino = info.st_ino;
    return true;
}

void release_save_lock(SaveLock& lock) {
    if (lock.fd >= 0) {
        const int saved = errno;
        close(lock.fd); // closing the only descriptor of the description drops the lock
        errno = saved;
    }
    lock = SaveLock{};
}

bool save_lock_covers(const SaveLock& lock, int dir_fd) {
    struct stat info {};
    return lock.fd >= 0 && fstat(dir_fd, &info) == 0 && info.st_dev == lock.dev &&
           info.st_ino == lock.ino;
}
