// The lock that every writer of a settings file holds around its compare and its write:
// flock(2) on the directory that holds the file. The lock lives in the kernel, on an open
// description of the directory, so it leaves no file behind, and it ends with the process
// that held it, however that process ends (SIGKILL included), so it never goes stale.
#pragma once
#include <sys/types.h>

// How long a writer waits for another one to finish its compare and write (tests
// shorten it).
extern int save_lock_wait_ms;

struct SaveLock {
    int fd = -1; // a descriptor of the directory of its own, holding the lock
    // The directory the lock is on.
    dev_t dev = 0;
    ino_t ino = 0;
};

// Takes the lock on the directory dir_fd, waiting up to wait_ms for another writer to let
// it go. Returns true when held; false with errno when it is not: EWOULDBLOCK when another
// writer held it all that time, EACCES when the directory may not be read (it was opened
// only as a path), or what the file system answered when it has no locks.
bool take_save_lock(int dir_fd, SaveLock& lock, int wait_ms = save_lock_wait_ms);

// The wait back to its start-up value.
void reset_save_lock_state();

// Lets the lock go; the lock is empty afterwards.
void release_save_lock(SaveLock& lock);

// Whether lock is held on the directory dir_fd.
bool save_lock_covers(const SaveLock& lock, int dir_fd);
