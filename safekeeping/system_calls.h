// The system calls of the file-safety code that not every system has, each with the path
// taken where it is missing, settled when the program is built:
//
//   unnamed new file (O_TMPFILE)      else the new file gets a temporary name at once
//   directory opened as a path        else a directory that may be searched but not read
//     (O_PATH, or O_SEARCH)             can't be worked in, as one that can't be opened;
//                                       a lock file left with no access is not repaired
//   lock on an open description       else flock(2), which locks an open description
//     (F_OFD_SETLK)                     as well
//   extended attributes (Linux and    else none: the mode and the owner alone are carried
//     macOS xattr, the BSD extattr      to a replacement (and no ACL can be seen)
//     calls for the user namespace)
//   random bytes (getrandom)          else getentropy, else /dev/urandom
//
// A build with TAMSETUP_PRETEND_MISSING defined takes every one of them for missing, so
// that the paths of other systems are built and tested on this one too.
#pragma once
#include <cstddef>
#include <fcntl.h>
#include <sys/types.h>

#if !defined(TAMSETUP_PRETEND_MISSING) && defined(O_TMPFILE)
#define TAMSETUP_HAVE_UNNAMED_FILES 1
#else
#define TAMSETUP_HAVE_UNNAMED_FILES 0
#endif

#if !defined(TAMSETUP_PRETEND_MISSING) && (defined(O_PATH) || defined(O_SEARCH))
#define TAMSETUP_HAVE_PATH_ONLY_OPEN 1
#else
#define TAMSETUP_HAVE_PATH_ONLY_OPEN 0
#endif

#if !defined(TAMSETUP_PRETEND_MISSING) && defined(F_OFD_SETLK)
#define TAMSETUP_HAVE_OFD_LOCKS 1
#else
#define TAMSETUP_HAVE_OFD_LOCKS 0
#endif

#if defined(TAMSETUP_PRETEND_MISSING)
#define TAMSETUP_HAVE_ATTRIBUTES 0
#elif __has_include(<sys/xattr.h>) || __has_include(<sys/extattr.h>)
#define TAMSETUP_HAVE_ATTRIBUTES 1
#else
#define TAMSETUP_HAVE_ATTRIBUTES 0
#endif

// What this build has, for the code and for tests that check what only a call gives.
constexpr bool have_unnamed_files = TAMSETUP_HAVE_UNNAMED_FILES;
constexpr bool have_path_only_open = TAMSETUP_HAVE_PATH_ONLY_OPEN;
constexpr bool have_ofd_locks = TAMSETUP_HAVE_OFD_LOCKS;
constexpr bool have_extended_attributes = TAMSETUP_HAVE_ATTRIBUTES;

// A new file in the directory dir_fd that has no name yet, open for writing; -1 with
// errno EOPNOTSUPP where the system makes none.
int open_unnamed_file(int dir_fd, mode_t mode);

// The directory path (relative to base) opened only to work in, without read permission;
// -1 with errno EACCES where the system has no such open.
int open_directory_path_only(int base, const char* path);
// The file name in dir_fd opened only as a path, never through a symbolic link (O_PATH);
// -1 with errno EACCES where the system has no such open.
int open_file_path_only(int dir_fd, const char* name);

// An exclusive lock on the whole of the open file fd that belongs to its open description
// (so that two descriptions in one process exclude each other, and closing the last
// descriptor drops it), without waiting: false with errno EWOULDBLOCK when another holds
// it, or another errno when the file system has no locks.
bool try_exclusive_lock(int fd);

// The extended attributes of an open file in the Linux form: names each ended by a NUL,
// values as bytes. Each answers as the Linux call of the same purpose does, and -1 with
// errno ENOTSUP where the system has no attributes.
ssize_t list_attributes_of(int fd, char* names, size_t size);
ssize_t get_attribute_of(int fd, const char* name, void* value, size_t size);
int set_attribute_of(int fd, const char* name, const void* value, size_t size);
int remove_attribute_of(int fd, const char* name);

// Fills buffer with size random bytes from the system (getrandom, getentropy or
// /dev/urandom, without waiting); false when none could be had.
bool system_random_bytes(void* buffer, size_t size);
