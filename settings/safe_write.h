// Writing the settings file so that a failed save never costs the file it replaces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The write call through which every byte of the settings file goes. It is ::write; tests
// point it at a function that fails part-way to show that the old file survives.
extern ssize_t (*settings_write_call)(int fd, const void* data, size_t size);

// Makes the file at path hold exactly the size bytes of data. Returns 0, or -1 with errno
// set and the file as it was.
//
// The bytes go to a fresh file beside the target, which is flushed to disk and renamed
// over it, so a reader sees either the old bytes or the new ones. A file that may not be
// opened for writing is never replaced, even where a rename would be allowed, and a file
// that is missing is created only where the directory lets it be created (read and write
// permission less the umask). A replaced file keeps its permission bits and, where the
// process may set them, its owner and group. A symbolic link is followed: the file it
// points to is replaced and the link stays.
//
// Where a rename would break something the file is overwritten in place instead (from its
// start, cut to length, flushed, every step checked): when the directory can't take the
// new file but the file itself may be written, and when the file has other hard links.
int write_file_safely(const char* path, const uint8_t* data, size_t size);

// Whether this user may save to path as write_file_safely does: an existing file must be
// writable (as a regular file), a missing one needs a directory it may create files in.
// Asked of the system's permission rules (a read-only file system counts); a dangling
// symbolic link is judged by the directory of the link itself.
bool may_write_file(const char* path);
