// Reading a file for the compare before a write, and comparing two readings.

#include "safekeeping/disk_state.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes a snapshot of a file, looked up by name in an open directory, and tells whether two
// snapshots agree. Place and content are filled in by separate calls on the same DiskState, and
// the comparison weighs both. Reading appends to the bytes already held and resets nothing first,
// so each reading needs a fresh state.
bool set_disk_place(DiskState& state, int dir_fd, const std::string& name) {
    struct stat info {};
    if (dir_fd < 0 || fstat(dir_fd, &info) != 0) return false;
    state.place_known = true;
    state.dir_dev = info.st_dev;
    state.dir_ino = info.st_ino;
    state.name = name;
    return true;
}

void read_disk_state(int dir_fd, const std::string& name, size_t limit, DiskState& state) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; O_NOFOLLOW makes a link
    // at the name fail with ELOOP, which becomes not_regular below.
    const int fd =
        openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        state.presence = errno == ENOENT  ? DiskState::missing
                         : errno == ELOOP ? DiskState::not_regular
                                          : DiskState::unreadable;
        state.error = errno;
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        state.presence = S_ISREG(info.st_mode) ? DiskState::unreadable : DiskState::not_regular;
        state.error = S_ISREG(info.st_mode) ? errno : EINVAL;
        close(fd);
        return;
    }
    state.presence = DiskState::read;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            state.presence = DiskState::unreadable;
            state.error = errno;
            // Drops what earlier rounds read, so an unreadable state never carries part of a file.
            state.bytes.clear();
            break;
        }
        if (got == 0) break;
        // With limit 5000, a first read of 4096 leaves room for 904; a second of 1000 stores 904
        // and clears bytes_complete. A file of exactly limit bytes stays complete, since the next
        // read returns 0.
        const size_t room = limit - state.bytes.size();
        state.bytes.insert(state.bytes.end(), chunk, chunk + std::min(room, size_t(got)));
        if (size_t(got) > room) {
            state.bytes_complete = false;
            break;
        }
    }
    close(fd);
}

bool same_disk_state(const DiskState& a, const DiskState& b) {
    if (a.presence != b.presence || a.place_known != b.place_known) return false;
    if (a.place_known && (a.dir_dev != b.dir_dev || a.dir_ino != b.dir_ino || a.name != b.name))
        return false;
    // A file that could not be read either time can't be compared; it counts as the same.
    return a.presence != DiskState::read ||
           (a.bytes == b.bytes && a.bytes_complete == b.bytes_complete);
}
