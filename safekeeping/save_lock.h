// The lock that every writer of a settings file holds around its compare and its write: a
// write lock on a hidden file beside the settings, ".NAME.lock", that only those who may
// write the settings can open. Nobody who can't write the settings can take it, so nobody
// who can't write them can hold up a save; it lives on an open file description, so the
// kernel drops it when its holder ends, however that ends (SIGKILL included), and it never
// goes stale. The file is made once, empty, and never removed.
#pragma once
#include <string>
#include <sys/types.h>

// How long a writer waits for another one to finish its compare and write (tests
// shorten it).
extern int save_lock_wait_ms;
// After how long a writer that is still waiting says so, through save_lock_wait_notice
// (each program sets both; null: it says nothing).
extern int save_lock_notice_ms;
// Called with waiting true once the wait has lasted save_lock_notice_ms, and with waiting
// false when that wait ends, taken or not. name is the settings file's final name.
extern void (*save_lock_wait_notice)(const std::string& name, bool waiting);

struct SaveLock {
    int fd = -1; // the lock file, open for writing, holding the lock
    // The directory the lock is for.
    dev_t dev = 0;
    ino_t ino = 0;
};

enum class LockOutcome {
    taken,       // held
    busy,        // another writer held it all the time the writer waited (EWOULDBLOCK)
    refused,     // the lock file is a link, not a regular file, or opens to users who may
                 // not write the settings: save_lock_refusal says which; nothing is written
    unavailable, // this user can't make or open the lock file (it may not write the
                 // directory, or writes the settings through an ACL entry alone), or the
                 // file system has no locks: errno says why; the compare is done alone
};

// The lock file's name for the settings file called name: ".NAME.lock".
std::string lock_file_name(const std::string& name);

// Takes the lock for the settings file name in the directory dir_fd (a descriptor opened
// only as a path serves), making the lock file when it is missing, and waiting up to
// wait_ms for another writer to let it go.
LockOutcome take_save_lock(int dir_fd, const std::string& name, SaveLock& lock,
                           int wait_ms = save_lock_wait_ms);

// Why the last refused lock file was refused, naming it: "lock file .tamrk.inf.lock: a
// symbolic link".
const std::string& save_lock_refusal();

// The wait, the notice and the refusal back to their start-up values.
void reset_save_lock_state();

// Lets the lock go; the lock is empty afterwards.
void release_save_lock(SaveLock& lock);

// Whether lock is held for the directory dir_fd.
bool save_lock_covers(const SaveLock& lock, int dir_fd);

// One try at a write lock on the whole of the file open for writing as fd, on its open
// file description (F_OFD_SETLK, or flock where the system has none): 0 when held, -1 with
// errno EAGAIN or EACCES when another description holds a lock on it, or another errno
// when the file system has no such locks.
int lock_whole_file(int fd);
