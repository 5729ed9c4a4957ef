// Walking the settings name once, at load: component by component from the root or the
// current directory, each opened as a bare path without following it, so that every
// symbolic link on the way is seen and judged before it is followed. The walk ends in the
// directory held open and the final name in it, so that the save writes where the load
// read. Reading and writing the record is left to the settings file and the save.

#include "safekeeping/settings_location.h"

#include "safekeeping/file_systems.h"
#include "safekeeping/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

// The walk's opens. Where the system opens a name as a bare path (O_PATH), every component
// is opened so, links included, and a link is read through its own descriptor: what is
// judged is what is read. Elsewhere a directory is opened for reading, never through a
// link, so one that may be searched but not read stops the walk; a link is looked at and
// read by its name in the directory that holds it.
int open_walk_directory(const char* path) {
#if TAMSETUP_HAVE_PATH_ONLY_OPEN && defined(O_PATH)
    return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

// The component name in dir: a descriptor of it with seen filled (a link's own status),
// or -1 with errno. Without bare-path opens a link or any other non-directory is seen but
// given no descriptor of its own (the descriptor is then dir's duplicate, only to close).
int open_walk_step(int dir, const char* name, struct stat& seen) {
#if TAMSETUP_HAVE_PATH_ONLY_OPEN && defined(O_PATH)
    const int fd = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &seen) != 0) {
        close_quietly(fd);
        return -1;
    }
    return fd;
#else
    if (fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISDIR(seen.st_mode)) return fcntl(dir, F_DUPFD_CLOEXEC, 0);
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 &&
        (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)) {
        // Swapped between the look and the open: not the directory that was judged.
        close_quietly(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
#endif
}

// Where the link that open_walk_step gave as fd (name in dir) leads.
ssize_t read_walk_link(int fd, int dir, const char* name, char* target, size_t size) {
#if TAMSETUP_HAVE_PATH_ONLY_OPEN && defined(O_PATH)
    (void)dir;
    (void)name;
    return readlinkat(fd, "", target, size);
#else
    (void)fd;
    return readlinkat(dir, name, target, size);
#endif
}

// The components of path, last one first, so that the next one is at the back; "." and
// empty components are dropped. A path that ends in a slash names the directory itself,
// as the final component ".".
void push_components(const std::string& path, std::vector<std::string>& pending) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty() || path.ends_with('/') || path.ends_with("/.") || path == ".")
        parts.push_back(".");
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_but_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool on_proc(int fd) {
    struct statfs info {};
    return fstatfs(fd, &info) == 0 && long(info.f_type) == PROC_FILE_SYSTEM;
}

// The directory the walk ends in, for the location: readable where the process may read
// it (needed to flush it), else kept as the bare path the walk opened.
int directory_to_keep(int path_fd, bool& path_only) {
    const int fd = openat(path_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    path_only = fd < 0;
    if (fd < 0) return path_fd;
    close(path_fd);
    return fd;
}

struct Walk {
    const char* given;
    NameLookup lookup;
    // Stop at a final link on the proc file system instead of reading where it leads.
    bool stop_at_proc_link;
};

// The walk itself. Returns the directory (a bare path descriptor) and the final name, or
// -1 with location.error (and location.unsafe_link or location.ambiguous) set. proc_link
// is set when the final name is a followed link on the proc file system, kept unread.
int walk(const Walk& how, SettingsLocation& location, bool& proc_link) {
    proc_link = false;
    const std::string given = how.given;
    std::vector<std::string> pending;
    push_components(given, pending);
    // The path as walked so far, to name a refused link by.
    std::string walked = given.starts_with('/') ? "/" : "";
    int dir = open_walk_directory(given.starts_with('/') ? "/" : ".");
    bool variants_looked = how.lookup == NameLookup::exact;
    int hops = 0;
    while (dir >= 0) {
        std::string part = pending.back();
        const bool final = pending.size() == 1;
        if (final && !variants_looked) {
            // The name as given, or in its directory the one name that differs from it
            // only in case; a link either way is judged below like any other.
            variants_looked = true;
            location.case_variants = case_variants_of(dir, part);
            struct stat exact {};
            const bool seen = fstatat(dir, part.c_str(), &exact, AT_SYMLINK_NOFOLLOW) == 0;
            const bool missing = !seen && errno == ENOENT;
            if (missing && !location.case_variants.empty()) {
                if (location.case_variants.size() > 1) {
                    location.ambiguous = true;
                    location.error = EEXIST;
                    close(dir);
                    return -1;
                }
                part = pending.back() = location.case_variants.front();
                location.found_as = part;
                location.case_variants.clear();
            } else if (missing || (seen && !S_ISLNK(exact.st_mode))) {
                // What the step below would find again: the name as given, missing or no
                // link, is the final name. (A link is judged below.)
                location.name = part;
                return dir;
            }
        }
        struct stat seen {};
        const int fd = open_walk_step(dir, part.c_str(), seen);
        if (fd < 0 || !S_ISLNK(seen.st_mode)) {
            if (final) {
                // Found, missing or not to be seen: the final name either way.
                close_quietly(fd);
                location.name = part;
                return dir;
            }
            if (fd < 0) break;
            if (!S_ISDIR(seen.st_mode)) {
                close(fd);
                errno = ENOTDIR;
                break;
            }
            close(dir);
            dir = fd;
            pending.pop_back();
            walked += (walked.empty() || walked.ends_with('/') ? "" : "/") + part;
            continue;
        }
        // A symbolic link: judged by who could have made it there.
        const std::string link_path =
            walked + (walked.empty() || walked.ends_with('/') ? "" : "/") + part;
        struct stat holder {};
        if (fstat(dir, &holder) != 0) {
            close(fd);
            break;
        }
        if (!link_may_be_followed(seen.st_uid, holder.st_uid, holder.st_mode, geteuid())) {
            close(fd);
            close(dir);
            location.unsafe_link = true;
            location.refused_link = link_path;
            location.refused_link_owner = seen.st_uid;
            location.error = EPERM;
            return -1;
        }
        if (++hops > MAX_LINK_HOPS) {
            close(fd);
            errno = ELOOP;
            break;
        }
        if (final && how.stop_at_proc_link && on_proc(dir)) {
            close(fd);
            location.name = part;
            proc_link = true;
            return dir;
        }
        char target[PATH_MAX];
        const ssize_t length = read_walk_link(fd, dir, part.c_str(), target, sizeof target);
        close(fd);
        if (length < 0) break;
        if (size_t(length) >= sizeof target) {
            errno = ENAMETOOLONG;
            break;
        }
        const std::string leads(target, size_t(length));
        pending.pop_back();
        if (leads.empty()) {
            errno = ENOENT;
            break;
        }
        push_components(leads, pending);
        if (leads.starts_with('/')) {
            close(dir);
            dir = open_walk_directory("/");
            // Not walked = "/": optimised, g++ 12 takes that for an overlapping copy
            // (-Wrestrict), a false alarm the release build would print.
            walked.assign(1, '/');
        }
    }
    location.error = errno;
    close_quietly(dir);
    return -1;
}

} // namespace

bool link_may_be_followed(uid_t link_owner, uid_t dir_owner, mode_t dir_mode, uid_t self) {
    if (link_owner == self || link_owner == 0) return true;
    return link_owner == dir_owner && (dir_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool resolve_settings_location(const char* given, SettingsLocation& location, NameLookup lookup) {
    release_settings_location(location);
    location.lookup = lookup;
    bool proc_link = false;
    const int dir = walk({given, lookup, false}, location, proc_link);
    if (dir < 0) return false;
    location.dir_fd = directory_to_keep(dir, location.dir_path_only);
    return true;
}

void release_settings_location(SettingsLocation& location) {
    if (location.dir_fd >= 0) close(location.dir_fd);
    location = SettingsLocation{};
}

std::vector<std::string> case_variants_of(int dir_fd, const std::string& name) {
    std::vector<std::string> found;
    // A directory that may be searched but not read can't be listed: the name alone.
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return found;
    const auto consider = [&](const char* entry) {
        if (std::strlen(entry) != name.size()) return;
        const std::string other = entry;
        if (other != name && same_but_case(other, name)) found.push_back(other);
    };
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 30)
    // Read straight from the descriptor, into a buffer of its own: no stream to set up
    // (a status and two flag calls) and no 32 KiB taken from the heap.
    alignas(dirent64) char buffer[2048];
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            consider(entry->d_name);
            at += entry->d_reclen;
        }
    }
    close(fd);
#else
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return found;
    }
    while (const dirent* entry = readdir(listing)) consider(entry->d_name);
    closedir(listing);
#endif
    std::sort(found.begin(), found.end());
    return found;
}

std::string user_name(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "user " + std::to_string(uid);
}

int open_for_reading(const char* given, SettingsLocation& where, int flags, NameLookup lookup) {
    release_settings_location(where);
    where.lookup = lookup;
    bool proc_link = false;
    const int dir = walk({given, lookup, true}, where, proc_link);
    if (dir < 0) {
        errno = where.error;
        return -1;
    }
    const int fd =
        openat(dir, where.name.c_str(), flags | O_CLOEXEC | (proc_link ? 0 : O_NOFOLLOW));
    close_quietly(dir);
    return fd;
}
