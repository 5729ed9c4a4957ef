// Carrying a file's access over to its replacement: owner, group, permission bits, the ACL and
// the other extended attributes, each checked after the copy. Deciding whether a save may
// replace the file at all is left to the save itself.

#include "safekeeping/access_copy.h"

#include "safekeeping/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The names of the file's extended attributes, sorted; false when they can't be listed.
// A file system (or a system) without extended attributes has none.
bool list_attributes(int fd, Names& names) {
    names.clear();
    for (;;) {
        const ssize_t size = list_attributes_of(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        std::string buffer(size_t(size), '\0');
        const ssize_t got = list_attributes_of(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE) continue; // grew meanwhile
        if (got < 0) return false;
        for (size_t at = 0; at < size_t(got);) {
            const std::string name = buffer.c_str() + at;
            at += name.size() + 1;
            if (!name.empty()) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return true;
    }
}

bool read_attribute(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = get_attribute_of(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(size_t(size), '\0');
        const ssize_t got = get_attribute_of(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(size_t(got));
        return true;
    }
}

// Makes new_fd's attributes those of old_fd: every one of old's set, any the new file
// got from its directory (a default ACL) and old lacks removed.
bool copy_attributes(int old_fd, int new_fd) {
    Names old_names, new_names;
    if (!list_attributes(old_fd, old_names) || !list_attributes(new_fd, new_names)) return false;
    for (const std::string& name : new_names)
        if (!std::binary_search(old_names.begin(), old_names.end(), name) &&
            remove_attribute_of(new_fd, name.c_str()) != 0)
            return false;
    for (const std::string& name : old_names) {
        std::string value;
        if (!read_attribute(old_fd, name, value) ||
            set_attribute_of(new_fd, name.c_str(), value.data(), value.size()) != 0)
            return false;
    }
    return true;
}

// The check after the copy: the same names with the same values.
bool same_attributes(int old_fd, int new_fd) {
    Names old_names, new_names;
    if (!list_attributes(old_fd, old_names) || !list_attributes(new_fd, new_names) ||
        old_names != new_names)
        return false;
    for (const std::string& name : old_names) {
        std::string old_value, new_value;
        if (!read_attribute(old_fd, name, old_value) || !read_attribute(new_fd, name, new_value) ||
            old_value != new_value)
            return false;
    }
    return true;
}

} // namespace

bool copy_access(int old_fd, const struct stat& old, int new_fd) {
    // The owner first, since a change of owner may clear the set-id bits; then the bits,
    // then the ACL, which sets the group bits from its mask.
    if (fchown(new_fd, old.st_uid, old.st_gid) != 0) return false;
    if (fchmod(new_fd, old.st_mode & 07777) != 0) return false;
    if (!copy_attributes(old_fd, new_fd)) return false;
    struct stat now {};
    if (fstat(new_fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) && same_attributes(old_fd, new_fd);
}
