// Writing the settings file so that a failed save never costs the file it replaces, and
// a save never widens or takes away anyone's access to it.
#pragma once
#include "safekeeping/save_failure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The calls through which a save writes, flushes, cuts, links and renames. They are the system
// calls; tests point them at functions that record the order or fail on purpose.
extern ssize_t (*settings_write_call)(int fd, const void* data, size_t size);
extern int (*settings_fsync_call)(int fd);
extern int (*settings_truncate_call)(int fd, off_t length);
extern int (*settings_link_call)(int from_dir, const char* from, int to_dir, const char* to,
                                 int flags);
extern int (*settings_rename_call)(int from_dir, const char* from, int to_dir, const char* to);
// Called between checking the final name and opening it, where a test swaps the name.
extern void (*settings_before_open_hook)();
// Whether the new file is first made without a name (O_TMPFILE); tests turn it off to
// take the named temporary file that serves where the file system can't.
extern bool settings_try_unnamed_temp;
// The calls above back to the system's, no hook, the unnamed file tried first.
void reset_safe_write_state();

// The file a save expects to find at the name: the one found there at load. known is
// false when nothing was there.
struct FileIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Makes the file called name in the directory dir_fd hold exactly the size bytes of data.
// Returns SaveFailure::none when it does; not_durable when the bytes are in place but the
// directory could not be flushed; partly_written when a write in place failed after its
// first byte went (the file may hold the new bytes, or part of them); otherwise a
// failure, with errno set and the old file exactly as it was.
//
// A symbolic link at the name is never followed (the name was resolved at load), and
// only a regular file is written. The usual way is a new file, flushed and renamed over
// the old one, so that a crash leaves the old or the new bytes; it is taken only when
// the new file can carry the old one's owner, group, permission bits, ACL and other
// extended attributes exactly. Otherwise, and when the file has other hard links or the
// rename is refused (a sticky directory, a bind mount, a mount point), the file is
// overwritten in place through the descriptor that was checked: from its start, cut to
// length, flushed, every step checked. A file that may not be opened for writing is
// never replaced; a missing one is created with read and write permission less the umask.
// With expected given, a file with other hard links is written only when it is that file:
// one that took the name's place after load may be someone else's, and is refused
// (SaveFailure::other_file).
SaveFailure write_file_safely(int dir_fd, bool dir_path_only, const std::string& name,
                              const uint8_t* data, size_t size,
                              const FileIdentity* expected = nullptr);
