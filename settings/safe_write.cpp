// Writing the settings file through a temporary file in the same directory, renamed over
// the old one, or in place where a rename would break its links. What is written is
// settings_file.cpp's.
#include "settings/safe_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t (*settings_write_call)(int fd, const void* data, size_t size) = ::write;

namespace {

constexpr int MAX_LINK_HOPS = 40;
constexpr int TEMP_NAME_TRIES = 100;
// Enough of the file's own name to tell whose temporary file it is, short enough that the
// temporary name stays within the system's limit for one name.
constexpr size_t TEMP_BASE_CHARS = 100;

// Cleaning up after a failure must not change the errno that says why it failed.
void close_quietly(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

void unlink_quietly(const std::string& path) {
    const int saved = errno;
    unlink(path.c_str());
    errno = saved;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of path, also to a target that doesn't exist yet, so
// that the file the link names is the one written.
bool resolve_links(std::string& path) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0) return false;
        if (size_t(length) >= sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(target, size_t(length));
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

uint64_t random_bits() {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == ssize_t(sizeof bits)) return bits;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ uint64_t(now.tv_sec);
}

// Creates a file that did not exist before, with a name no other writer picks, in the
// directory of target. Returns its descriptor, or -1 with errno.
int create_temp(const std::string& target, mode_t mode, std::string& temp_path) {
    static unsigned serial;
    const std::string prefix =
        directory_of(target) + "/." + name_of(target).substr(0, TEMP_BASE_CHARS) + ".";
    for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
        char unique[64];
        std::snprintf(unique, sizeof unique, "%ld.%u.%016llx.tmp", long(getpid()), serial++,
                      static_cast<unsigned long long>(random_bits()));
        temp_path = prefix + unique;
        const int fd =
            open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Every byte, through short writes and interruptions.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t done = settings_write_call(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {
            errno = EIO;
            return false;
        }
        data += done;
        size -= size_t(done);
    }
    return true;
}

// The old way, kept where a rename would break the file's links: overwrite from the
// start, cut to the new length, flush. Takes over fd.
int write_in_place(int fd, const uint8_t* data, size_t size) {
    if (lseek(fd, 0, SEEK_SET) < 0 || !write_all(fd, data, size) ||
        ftruncate(fd, off_t(size)) != 0 || fsync(fd) != 0) {
        close_quietly(fd);
        return -1;
    }
    return close(fd);
}

// Makes the rename itself last. The new file is in place by then, so a failure here is
// not reported as a failed save.
void sync_directory(const std::string& target) {
    const int fd = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The replacement takes the old file's owner and group where the process may give them,
// then its permission bits (after the owner, which may clear set-id bits).
bool copy_ownership_and_mode(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not allowed to keep them: the file becomes the saver's, as any new file would.
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace

int write_file_safely(const char* name, const uint8_t* data, size_t size) {
    std::string path = name;
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (!resolve_links(path)) return -1;

    // An existing file must be openable for writing, as it always had to be; the
    // descriptor also serves the in-place write.
    int existing = -1;
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!S_ISREG(old.st_mode)) {
            errno = EINVAL;
            return -1;
        }
        existing = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (existing < 0) return -1;
        if (fstat(existing, &old) != 0) {
            close_quietly(existing);
            return -1;
        }
        if (old.st_nlink > 1) return write_in_place(existing, data, size);
    } else if (errno != ENOENT) {
        return -1;
    }

    // A new file gets read and write permission less the umask from the system itself;
    // a replacement starts private and takes the old file's mode below.
    std::string temp;
    const int fd = create_temp(path, existing >= 0 ? 0600 : 0666, temp);
    if (fd < 0) {
        if (existing >= 0 && (errno == EACCES || errno == EPERM))
            return write_in_place(existing, data, size);
        close_quietly(existing);
        return -1;
    }

    const bool written = write_all(fd, data, size) &&
                         (existing < 0 || copy_ownership_and_mode(fd, old)) && fsync(fd) == 0;
    if (!written) close_quietly(fd);
    const bool closed = written && close(fd) == 0;
    if (!closed) {
        unlink_quietly(temp);
        close_quietly(existing);
        return -1;
    }

    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink_quietly(temp);
        // A sticky directory lets only the file's owner replace it; the file itself may
        // still be written.
        if (existing >= 0 && (errno == EACCES || errno == EPERM))
            return write_in_place(existing, data, size);
        close_quietly(existing);
        return -1;
    }
    if (existing >= 0) close(existing);
    sync_directory(path);
    return 0;
}

bool may_write_file(const char* path) {
    if (!path || !*path) return false;
    struct stat st {};
    if (stat(path, &st) == 0) return S_ISREG(st.st_mode) && access(path, W_OK) == 0;
    if (errno != ENOENT) return false;
    return access(directory_of(path).c_str(), W_OK | X_OK) == 0;
}
