// A file as it is on disk, for the byte compare before a write: its bytes and the place its
// name resolves to, read without blocking and without following a link at the name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// What a file is: its bytes, and where its name leads.
struct DiskState {
    // not_regular: a pipe, device, directory or link took the name; no save writes there.
    enum Presence { missing, read, unreadable, not_regular };
    Presence presence = missing;
    std::vector<uint8_t> bytes; // presence read: the bytes, up to the limit read with
    bool bytes_complete = true;
    int error = 0; // presence unreadable: why
    // The directory and final name the name resolves to; place_known is false when it
    // resolves nowhere (a missing directory, a refused link).
    bool place_known = false;
    dev_t dir_dev = 0;
    ino_t dir_ino = 0;
    std::string name;
};

// Reads the regular file under name in dir_fd into state: at most limit bytes
// (bytes_complete false when there were more), never blocking on a pipe or a device and
// never following a link that took the name's place (that is not_regular).
void read_disk_state(int dir_fd, const std::string& name, size_t limit, DiskState& state);

// Records dir_fd's directory and name as the place of state; false when dir_fd can't
// be looked at.
bool set_disk_place(DiskState& state, int dir_fd, const std::string& name);

// Equal bytes (or both missing, or both unreadable) and the same place.
bool same_disk_state(const DiskState& a, const DiskState& b);
