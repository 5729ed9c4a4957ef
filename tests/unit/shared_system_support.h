// Pieces of the shared-system save tests: running a step as another user with chosen
// groups, and the file-system features (ACLs, extended attributes) some tests need.
#pragma once
#include "settings_test_support.h"

#include <sys/xattr.h>

// Ids for the users and the group of a shared directory; they need no entry in the
// system's user list.
constexpr uid_t OTHER_USER = 4343;
constexpr gid_t SHARED_GROUP = 4242;

// Like run_unprivileged, as uid with gid and the one extra group. Only root can do it;
// callers skip otherwise.
inline ChildOutcome run_as(uid_t uid, gid_t gid, gid_t extra_group,
                           const std::function<int()>& action) {
    return run_forked(
        [&] { return setgroups(1, &extra_group) == 0 && setgid(gid) == 0 && setuid(uid) == 0; },
        action);
}

// A POSIX ACL in the form the kernel stores as system.posix_acl_access (or _default):
// a version word, then entries of tag, permission bits and id, every number little-endian
// whatever the machine's own byte order.
struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};
constexpr uint16_t ACL_TAG_USER_OBJ = 0x01, ACL_TAG_USER = 0x02, ACL_TAG_GROUP_OBJ = 0x04,
                   ACL_TAG_GROUP = 0x08, ACL_TAG_MASK = 0x10, ACL_TAG_OTHER = 0x20;
constexpr uint32_t ACL_NO_ID = 0xFFFFFFFF;

inline std::string acl_value(const std::vector<AclEntry>& entries) {
    std::string value;
    auto put = [&value](uint32_t number, int bytes) {
        for (int b = 0; b < bytes; ++b) value += char((number >> (8 * b)) & 0xFF);
    };
    put(2, 4); // the version
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return value;
}

// The attribute's value, or "" with present false.
inline std::string attribute(const std::string& path, const char* name, bool& present) {
    char value[4096];
    const ssize_t got = lgetxattr(path.c_str(), name, value, sizeof value);
    present = got >= 0;
    return present ? std::string(value, size_t(got)) : std::string();
}

inline struct stat status_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}
