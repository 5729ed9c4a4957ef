// Resolving the settings name once, at load: which links may be followed, the directory held
// open and the final name in it, so that the save writes where the load read. Reading and
// writing the record is left to the settings file and the save.

#include "safekeeping/settings_location.h"

#include "safekeeping/system_calls.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_HOPS = 40;

void close_quietly(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

// A directory to work in: readable where the process may read it (needed to flush it),
// else as a bare path.
int open_directory(int base, const std::string& path, bool& path_only) {
    int fd = openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    path_only = false;
    if (fd < 0 && errno == EACCES) {
        fd = open_directory_path_only(base, path.c_str());
        path_only = fd >= 0;
    }
    return fd;
}

// Splits path into the directory part and the final name; a name that ends in a slash
// names the directory itself.
void split(const std::string& path, std::string& dir, std::string& name) {
    const size_t slash = path.rfind('/');
    // (assign rather than = ".": gcc 12 warns wrongly of overlapping copies in the latter)
    if (slash == std::string::npos) {
        dir.assign(1, '.');
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (name.empty()) name.assign(1, '.');
}

} // namespace

bool link_may_be_followed(uid_t link_owner, uid_t dir_owner, mode_t dir_mode, uid_t self) {
    if (link_owner == self || link_owner == 0) return true;
    return (dir_owner == self || dir_owner == 0) && (dir_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool resolve_settings_location(const char* given, SettingsLocation& location) {
    release_settings_location(location);
    std::string dir, name;
    split(given, dir, name);
    int dir_fd = open_directory(AT_FDCWD, dir, location.dir_path_only);
    for (int hop = 0; dir_fd >= 0; ++hop) {
        struct stat link {};
        if (fstatat(dir_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode)) {
            // Found, missing or not to be seen: the final name either way.
            location.dir_fd = dir_fd;
            location.name = name;
            return true;
        }
        struct stat holder {};
        if (hop == MAX_LINK_HOPS) {
            errno = ELOOP;
            break;
        }
        if (fstat(dir_fd, &holder) != 0) break;
        if (!link_may_be_followed(link.st_uid, holder.st_uid, holder.st_mode, geteuid())) {
            close(dir_fd);
            location.unsafe_link = true;
            location.error = EPERM;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = readlinkat(dir_fd, name.c_str(), target, sizeof target);
        if (length < 0) break;
        if (size_t(length) >= sizeof target) {
            errno = ENAMETOOLONG;
            break;
        }
        std::string next_dir;
        split(std::string(target, size_t(length)), next_dir, name);
        bool path_only = false;
        const int next = open_directory(dir_fd, next_dir, path_only);
        close_quietly(dir_fd);
        dir_fd = next;
        location.dir_path_only = path_only;
    }
    location.error = errno;
    close_quietly(dir_fd);
    return false;
}

void release_settings_location(SettingsLocation& location) {
    if (location.dir_fd >= 0) close(location.dir_fd);
    location = SettingsLocation{};
}
