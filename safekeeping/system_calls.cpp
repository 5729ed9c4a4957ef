// The calls that not every system has, each with its stand-in where it is missing (see
// system_calls.h for which is taken where).
#include "safekeeping/system_calls.h"

#include <cerrno>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#if TAMSETUP_HAVE_ATTRIBUTES && __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
// The <sys/xattr.h> calls win where both headers exist. The #elif below may include
// <sys/extattr.h> unchecked, because TAMSETUP_HAVE_ATTRIBUTES is 1 only when one of the two is
// there. With neither macro defined, each attribute function takes its last branch and answers
// ENOTSUP.
#define TAMSETUP_XATTR_CALLS 1
#elif TAMSETUP_HAVE_ATTRIBUTES
#include <sys/extattr.h>
#define TAMSETUP_EXTATTR_CALLS 1
#endif

#if !defined(TAMSETUP_PRETEND_MISSING) && __has_include(<sys/random.h>)
#include <sys/random.h>
#endif

int open_unnamed_file(int dir_fd, mode_t mode) {
#if TAMSETUP_HAVE_UNNAMED_FILES
    // O_TMPFILE takes a directory, so "." puts the nameless file on the file system of dir_fd.
    // Without O_EXCL it can still be given a name later with linkat.
    return openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)dir_fd;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int open_directory_path_only(int base, const char* path) {
#if TAMSETUP_HAVE_PATH_ONLY_OPEN && defined(O_PATH)
    // O_PATH asks for no read permission on the directory itself. The descriptor serves as a base
    // for the *at calls but can't be used to list entries.
    return openat(base, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif TAMSETUP_HAVE_PATH_ONLY_OPEN
    return openat(base, path, O_SEARCH | O_DIRECTORY | O_CLOEXEC);
#else
    (void)base;
    (void)path;
    errno = EACCES;
    return -1;
#endif
}

int open_file_path_only(int dir_fd, const char* name) {
#if TAMSETUP_HAVE_PATH_ONLY_OPEN && defined(O_PATH)
    // With O_PATH, O_NOFOLLOW doesn't fail on a symbolic link but opens the link itself, so a
    // caller that needs a regular file must check the type with fstat. O_SEARCH is for directories
    // and has no use here: a system that has only that gets EACCES, even though
    // have_path_only_open is true.
    return openat(dir_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    (void)dir_fd;
    (void)name;
    errno = EACCES;
    return -1;
#endif
}

bool try_exclusive_lock(int fd) {
#if TAMSETUP_HAVE_OFD_LOCKS
    // The braces zero l_start, l_len and l_pid; F_OFD_SETLK refuses a lock whose l_pid is not 0. A
    // write lock also needs fd open for writing.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // from the start, l_len 0: to any end the file will have
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    // fcntl may report a lock held elsewhere by either value; callers test for EWOULDBLOCK alone,
    // which is what flock gives in the other branch.
    if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
    return false;
#else
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

#if defined(TAMSETUP_EXTATTR_CALLS)
namespace {

// The BSD calls name the user namespace apart; the Linux form spells it "user.".
constexpr char USER_PREFIX[] = "user.";
constexpr size_t USER_PREFIX_LENGTH = sizeof USER_PREFIX - 1;

// Returns a pointer into the caller's own string, not into the local copy, so it lives as long as
// name does. "user.note" gives "note"; a name of any other namespace gives nullptr, which the
// callers turn into ENOTSUP.
const char* user_name(const char* name) {
    const std::string whole = name;
    if (whole.compare(0, USER_PREFIX_LENGTH, USER_PREFIX) != 0) return nullptr;
    return name + USER_PREFIX_LENGTH;
}

} // namespace
#endif

ssize_t list_attributes_of(int fd, char* names, size_t size) {
#if defined(TAMSETUP_XATTR_CALLS) && defined(__APPLE__)
    return flistxattr(fd, names, size, 0);
#elif defined(TAMSETUP_XATTR_CALLS)
    return flistxattr(fd, names, size);
#elif defined(TAMSETUP_EXTATTR_CALLS)
    // Each name comes after a length byte, with no NUL: turned into the Linux form.
    const ssize_t raw_size = extattr_list_fd(fd, EXTATTR_NAMESPACE_USER, nullptr, 0);
    if (raw_size < 0) return -1;
    // The first call only measured the list. The second may return another size, so the loop goes
    // by got and not by raw_size.
    std::vector<unsigned char> raw(size_t(raw_size));
    const ssize_t got = extattr_list_fd(fd, EXTATTR_NAMESPACE_USER, raw.data(), raw.size());
    if (got < 0) return -1;
    std::string list;
    for (size_t at = 0; at < size_t(got);) {
        const size_t length = raw[at++];
        // A name cut short at the end of the data is dropped instead of being read past it. The
        // bytes 3 f o o become "user.foo" and a NUL, 9 bytes in place of 4.
        if (at + length > size_t(got)) break;
        list += USER_PREFIX;
        list.append(reinterpret_cast<const char*>(raw.data() + at), length);
        list += '\0';
        at += length;
    }
    // As on Linux, size 0 asks only for the room needed and leaves names alone. That room is
    // counted in the converted form, which is longer than the raw list.
    if (size == 0) return ssize_t(list.size());
    if (size < list.size()) {
        errno = ERANGE;
        return -1;
    }
    list.copy(names, list.size());
    return ssize_t(list.size());
#else
    (void)fd;
    (void)names;
    (void)size;
    errno = ENOTSUP;
    return -1;
#endif
}

ssize_t get_attribute_of(int fd, const char* name, void* value, size_t size) {
#if defined(TAMSETUP_XATTR_CALLS) && defined(__APPLE__)
    return fgetxattr(fd, name, value, size, 0, 0);
#elif defined(TAMSETUP_XATTR_CALLS)
    return fgetxattr(fd, name, value, size);
#elif defined(TAMSETUP_EXTATTR_CALLS)
    const char* user = user_name(name);
    if (!user) {
        errno = ENOTSUP;
        return -1;
    }
    const ssize_t got = extattr_get_fd(fd, EXTATTR_NAMESPACE_USER, user, value, size);
    // With size 0 the caller asks for the length alone, so a result above size is an error only
    // when a buffer was given.
    if (got >= 0 && size > 0 && size_t(got) > size) {
        errno = ERANGE;
        return -1;
    }
    return got;
#else
    (void)fd;
    (void)name;
    (void)value;
    (void)size;
    errno = ENOTSUP;
    return -1;
#endif
}

int set_attribute_of(int fd, const char* name, const void* value, size_t size) {
#if defined(TAMSETUP_XATTR_CALLS) && defined(__APPLE__)
    return fsetxattr(fd, name, value, size, 0, 0);
#elif defined(TAMSETUP_XATTR_CALLS)
    // Flags 0 creates the attribute or replaces one that is there.
    return fsetxattr(fd, name, value, size, 0);
#elif defined(TAMSETUP_EXTATTR_CALLS)
    const char* user = user_name(name);
    if (!user) {
        errno = ENOTSUP;
        return -1;
    }
    // The BSD call returns the number of bytes written, the Linux one 0, so success is brought
    // down to 0.
    return extattr_set_fd(fd, EXTATTR_NAMESPACE_USER, user, value, size) < 0 ? -1 : 0;
#else
    (void)fd;
    (void)name;
    (void)value;
    (void)size;
    errno = ENOTSUP;
    return -1;
#endif
}

int remove_attribute_of(int fd, const char* name) {
#if defined(TAMSETUP_XATTR_CALLS) && defined(__APPLE__)
    return fremovexattr(fd, name, 0);
#elif defined(TAMSETUP_XATTR_CALLS)
    return fremovexattr(fd, name);
#elif defined(TAMSETUP_EXTATTR_CALLS)
    const char* user = user_name(name);
    if (!user) {
        errno = ENOTSUP;
        return -1;
    }
    return extattr_delete_fd(fd, EXTATTR_NAMESPACE_USER, user);
#else
    (void)fd;
    (void)name;
    errno = ENOTSUP;
    return -1;
#endif
}

bool system_random_bytes(void* buffer, size_t size) {
#if !defined(TAMSETUP_PRETEND_MISSING) && defined(GRND_NONBLOCK)
    // GRND_NONBLOCK makes the call fail rather than wait while the system's generator is not ready
    // yet. A failure or a short count falls through to /dev/urandom, which fills the buffer again
    // from its start.
    if (getrandom(buffer, size, GRND_NONBLOCK) == ssize_t(size)) return true;
#elif defined(TAMSETUP_HAVE_GETENTROPY)
    if (size <= 256 && getentropy(buffer, size) == 0) return true; // its limit per call
#endif
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    // A read may give fewer bytes than asked, so it goes on from got. An interrupted read is tried
    // again; end of file or another error ends the loop, and the result is then false with the
    // buffer perhaps partly filled.
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    return got == size;
}
