// Writing the settings file through a temporary file in the same directory, renamed over
// the old one, or in place where a rename would break its links. What is written is
// settings_file.cpp's.
#include "safekeeping/safe_write.h"

#include "safekeeping/access_copy.h"
#include "safekeeping/system_calls.h"
#include "safekeeping/temp_names.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t (*settings_write_call)(int fd, const void* data, size_t size) = ::write;
int (*settings_fsync_call)(int fd) = ::fsync;
int (*settings_truncate_call)(int fd, off_t length) = ::ftruncate;
int (*settings_link_call)(int from_dir, const char* from, int to_dir, const char* to,
                          int flags) = ::linkat;
int (*settings_rename_call)(int from_dir, const char* from, int to_dir,
                            const char* to) = ::renameat;
void (*settings_before_open_hook)() = nullptr;
bool settings_try_unnamed_temp = have_unnamed_files;

void reset_safe_write_state() {
    settings_write_call = ::write;
    settings_fsync_call = ::fsync;
    settings_truncate_call = ::ftruncate;
    settings_link_call = ::linkat;
    settings_rename_call = ::renameat;
    settings_before_open_hook = nullptr;
    settings_try_unnamed_temp = have_unnamed_files;
}

namespace {

constexpr int TEMP_NAME_TRIES = 100;

// Cleaning up after a failure must not change the errno that says why it failed.
void close_quietly(int fd) {
    if (fd < 0) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

void unlink_quietly(int dir_fd, const std::string& name) {
    const int saved = errno;
    unlinkat(dir_fd, name.c_str(), 0);
    errno = saved;
}

SaveFailure fail(SaveFailure failure, int error) {
    errno = error;
    return failure;
}

// Every byte, through short writes and interruptions; written counts those that went.
bool write_all(int fd, const uint8_t* data, size_t size, size_t* written = nullptr) {
    if (written) *written = 0;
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
        if (written) *written += size_t(done);
    }
    return true;
}

// Overwrite from the start, cut to the new length, flush. Takes over fd. Once a byte has
// gone into the file, a failure leaves it holding the new bytes or part of them: that is
// partly_written, never a failure that left the file as it was.
SaveFailure write_in_place(int fd, const uint8_t* data, size_t size) {
    if (lseek(fd, 0, SEEK_SET) < 0) {
        close_quietly(fd);
        return SaveFailure::system_error;
    }
    size_t written = 0;
    if (!write_all(fd, data, size, &written)) {
        close_quietly(fd);
        return written > 0 ? SaveFailure::partly_written : SaveFailure::system_error;
    }
    if (settings_truncate_call(fd, off_t(size)) != 0 || settings_fsync_call(fd) != 0) {
        close_quietly(fd);
        return SaveFailure::partly_written;
    }
    return close(fd) == 0 ? SaveFailure::none : SaveFailure::partly_written;
}

// Makes the new name last. The new bytes are in place by then, so a failure here is a
// save that may not be durable, not a failed one.
SaveFailure sync_directory(int dir_fd, bool dir_path_only) {
    if (dir_path_only) return fail(SaveFailure::not_durable, EBADF);
    return settings_fsync_call(dir_fd) == 0 ? SaveFailure::none : SaveFailure::not_durable;
}

// A new file that no other writer can have, in the directory: without a name where the
// file system allows it (nothing is left behind by a crash before it is linked in), else
// under a temporary name. Returns its descriptor, or -1 with errno.
int create_new_file(int dir_fd, const std::string& target, mode_t mode, bool unnamed,
                    std::string& temp) {
    temp.clear();
    if (unnamed) return open_unnamed_file(dir_fd, mode);
    for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
        temp = temp_name_for(target);
        const int fd = openat(dir_fd, temp.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives an unnamed new file the name to_name (a temporary one, or the final one when
// nothing is there). Linking through /proc/self/fd needs no privilege.
bool link_unnamed(int fd, int dir_fd, const std::string& to_name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return settings_link_call(AT_FDCWD, self, dir_fd, to_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Links an unnamed new file in under a fresh temporary name.
bool link_under_temp_name(int fd, int dir_fd, const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
        temp = temp_name_for(target);
        if (link_unnamed(fd, dir_fd, temp)) return true;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return false;
}

enum class Step { done, in_place, named_instead };

struct Attempt {
    Step step = Step::done;
    SaveFailure failure = SaveFailure::none;
};

Attempt done(SaveFailure failure) {
    return {Step::done, failure};
}

// One try at writing the new bytes to a new file and renaming it over the old one
// (existing, with status old), or, with existing -1, creating the file.
Attempt replace(int dir_fd, bool dir_path_only, const std::string& name, int existing,
                const struct stat& old, const uint8_t* data, size_t size, bool unnamed) {
    // A new file gets read and write permission less the umask from the system itself;
    // a replacement starts private and takes the old file's access.
    std::string temp;
    const int fd = create_new_file(dir_fd, name, existing >= 0 ? 0600 : 0666, unnamed, temp);
    if (fd < 0) {
        if (unnamed) return {Step::named_instead, SaveFailure::none};
        if (existing >= 0 && (errno == EACCES || errno == EPERM)) return {Step::in_place, {}};
        return done(SaveFailure::system_error);
    }
    auto discard = [&] {
        close_quietly(fd);
        if (!temp.empty()) unlink_quietly(dir_fd, temp);
    };
    if (!write_all(fd, data, size)) {
        discard();
        return done(SaveFailure::system_error);
    }
    if (existing >= 0 && !copy_access(existing, old, fd)) {
        discard();
        return {Step::in_place, {}};
    }
    if (settings_fsync_call(fd) != 0) {
        discard();
        return done(SaveFailure::system_error);
    }
    if (unnamed) {
        // A missing file is linked in under its own name at once: no temporary name is
        // ever seen, and a file that appeared meanwhile is not overwritten.
        const bool linked = existing < 0 ? link_unnamed(fd, dir_fd, name)
                                         : link_under_temp_name(fd, dir_fd, name, temp);
        if (!linked) {
            discard();
            if (existing < 0 && errno == EEXIST) return done(SaveFailure::system_error);
            return {Step::named_instead, SaveFailure::none};
        }
        if (existing < 0) {
            close_quietly(fd);
            return done(sync_directory(dir_fd, dir_path_only));
        }
    }
    if (close(fd) != 0) {
        unlink_quietly(dir_fd, temp);
        return done(SaveFailure::system_error);
    }
    if (settings_rename_call(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
        unlink_quietly(dir_fd, temp);
        // A sticky directory lets only the file's owner replace it, and a file that is a
        // mount point (a bind mount) can't be renamed over; the file itself may still be
        // written.
        if (existing >= 0 &&
            (errno == EACCES || errno == EPERM || errno == EBUSY || errno == EXDEV))
            return {Step::in_place, {}};
        return done(SaveFailure::system_error);
    }
    return done(sync_directory(dir_fd, dir_path_only));
}

} // namespace

SaveFailure write_file_safely(int dir_fd, bool dir_path_only, const std::string& name,
                              const uint8_t* data, size_t size, const FileIdentity* expected) {
    remove_stale_temps(dir_fd, name);

    // What the name is now, without opening it: a device or a pipe is never opened.
    struct stat seen {};
    if (fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(seen.st_mode)) return fail(SaveFailure::name_changed, ELOOP);
        if (S_ISDIR(seen.st_mode)) return fail(SaveFailure::not_regular, EISDIR);
        if (!S_ISREG(seen.st_mode)) return fail(SaveFailure::not_regular, EINVAL);
    } else if (errno != ENOENT) {
        return SaveFailure::system_error;
    }
    if (settings_before_open_hook) settings_before_open_hook();

    // An existing file must be openable for writing, as it always had to be. The checks
    // below are of this descriptor, and the in-place write goes through it, so a name
    // swapped after the look above is never written through.
    int existing =
        openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat old {};
    if (existing < 0) {
        if (errno == ELOOP) return SaveFailure::name_changed;
        if (errno == EISDIR) return SaveFailure::not_regular;
        if (errno == ENXIO) return fail(SaveFailure::not_regular, EINVAL); // a pipe
        if (errno != ENOENT) return SaveFailure::system_error;
    } else {
        if (fstat(existing, &old) != 0) {
            close_quietly(existing);
            return SaveFailure::system_error;
        }
        if (!S_ISREG(old.st_mode)) {
            close(existing);
            return fail(SaveFailure::not_regular, EINVAL);
        }
        if (old.st_nlink > 1) {
            if (expected &&
                !(expected->known && expected->dev == old.st_dev && expected->ino == old.st_ino)) {
                close(existing);
                return fail(SaveFailure::other_file, EPERM);
            }
            return write_in_place(existing, data, size);
        }
    }

    Attempt attempt =
        replace(dir_fd, dir_path_only, name, existing, old, data, size, settings_try_unnamed_temp);
    if (attempt.step == Step::named_instead)
        attempt = replace(dir_fd, dir_path_only, name, existing, old, data, size, false);
    if (attempt.step == Step::in_place) return write_in_place(existing, data, size);
    close_quietly(existing);
    return attempt.failure;
}
