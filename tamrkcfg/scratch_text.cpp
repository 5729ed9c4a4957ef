// The scratch directory of tamrkcfg edit and the files in it.
#include "tamrkcfg/scratch_text.h"

#include "tamrkcfg/tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void (*scratch_file_hook)(const char* moment) = nullptr;

namespace {

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

void forget(ScratchDirectory& dir, const char* name) {
    dir.made.erase(std::remove(dir.made.begin(), dir.made.end(), name), dir.made.end());
}

} // namespace

bool make_scratch_directory(ScratchDirectory& dir, std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/tamrkcfg-XXXXXX";
    if (!mkdtemp(path.data())) {
        error = std::strerror(errno);
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // What the name leads to now must be the directory just made: this user's, and open
    // to nobody else. (A name in a $TMPDIR that others may write can be renamed away.)
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0) {
        error = path + ": replaced by another before it could be opened";
        if (fd >= 0) close(fd);
        return false;
    }
    dir.path = path;
    dir.fd = fd;
    dir.made.clear();
    return true;
}

bool scratch_name_is_steady(ScratchDirectory& dir, std::string& why) {
    char* resolved = realpath(dir.path.c_str(), nullptr);
    if (!resolved) {
        why = dir.path + ": " + std::strerror(errno);
        return false;
    }
    const std::string name = resolved;
    std::free(resolved);
    struct stat held {
    }, named{};
    if (fstat(dir.fd, &held) != 0 || stat(name.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        why = dir.path + ": replaced by another directory";
        return false;
    }
    // Each directory that holds the next name on the way, from the scratch directory's
    // own up to /.
    for (size_t end = name.rfind('/'); end != std::string::npos;
         end = end == 0 ? std::string::npos : name.rfind('/', end - 1)) {
        const std::string holder = end == 0 ? "/" : name.substr(0, end);
        struct stat info {};
        if (lstat(holder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            why = holder + ": not a directory now";
            return false;
        }
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
            why = holder + ": others may write in it, and it has no sticky bit";
            return false;
        }
    }
    dir.path = name;
    return true;
}

std::string scratch_path(const ScratchDirectory& dir, const char* name) {
    return dir.path + "/" + name;
}

bool write_scratch_file(ScratchDirectory& dir, const char* name, const std::string& text, bool kept,
                        std::string& error) {
    if (std::find(dir.made.begin(), dir.made.end(), name) != dir.made.end()) {
        if (scratch_file_hook) scratch_file_hook("write");
        // Whatever is at the name now (the editor's new file, or anything else), the text
        // goes into a file made here and now.
        if (unlinkat(dir.fd, name, 0) != 0 && errno != ENOENT) {
            error = std::strerror(errno);
            return false;
        }
        forget(dir, name);
    }
    const int fd =
        openat(dir.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    (kept ? dir.kept : dir.made).push_back(name);
    const bool written = write_all(fd, text);
    const int write_error = errno;
    if (close(fd) != 0 || !written) {
        error = std::strerror(written ? errno : write_error);
        return false;
    }
    return true;
}

bool read_scratch_file(const ScratchDirectory& dir, const char* name, std::string& text,
                       std::string& error) {
    if (scratch_file_hook) scratch_file_hook("read");
    const int fd = openat(dir.fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? "a symbolic link now; not followed" : std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file now";
        close(fd);
        return false;
    }
    const bool read = read_all(fd, text, error);
    close(fd);
    return read;
}

bool give_up_scratch_directory(ScratchDirectory& dir) {
    if (dir.fd < 0) return true;
    for (const std::string& name : dir.made) unlinkat(dir.fd, name.c_str(), 0);
    dir.made.clear();
    // Only the directory this program made and holds open is removed by its name, and
    // only when it is empty: rmdir fails on anything left in it.
    struct stat held {
    }, named{};
    bool only_ours = false;
    if (fstat(dir.fd, &held) == 0 && lstat(dir.path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        only_ours = rmdir(dir.path.c_str()) == 0;
    if (!only_ours) {
        // What stays beside the kept texts is the editor's.
        only_ours = true;
        const int listing = dup(dir.fd);
        DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
        if (!entries && listing >= 0) close(listing);
        while (const dirent* entry = entries ? readdir(entries) : nullptr) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." &&
                std::find(dir.kept.begin(), dir.kept.end(), name) == dir.kept.end())
                only_ours = false;
        }
        if (entries) closedir(entries);
    }
    close(dir.fd);
    dir.fd = -1;
    return only_ours;
}
