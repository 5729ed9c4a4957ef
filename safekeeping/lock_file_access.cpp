// The judge of a lock file's access: every class of users its bits let open it must be a
// class of writers of the settings file.
#include "safekeeping/lock_file_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether the user uid belongs to the group gid, as its primary group or one of its
// others, as the user database says.
bool user_in_group(uid_t uid, gid_t gid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    if (found->pw_gid == gid) return true;
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = int(groups.size());
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            for (int i = 0; i < count; ++i)
                if (groups[size_t(i)] == gid) return true;
            return false;
        }
        if (count <= int(groups.size())) return false;
        groups.resize(size_t(count));
    }
}

// Whether every member of the group gid who is not like's owner may write like.
bool group_members_may_write(gid_t gid, const struct stat& like) {
    if (like.st_mode & S_IWOTH) return true;
    return gid == like.st_gid && (like.st_mode & S_IWGRP);
}

} // namespace

bool user_may_write(uid_t uid, const struct stat& like) {
    if (uid == 0) return true;
    if (uid == like.st_uid) return like.st_mode & S_IWUSR;
    if (user_in_group(uid, like.st_gid)) return like.st_mode & S_IWGRP;
    return like.st_mode & S_IWOTH;
}

bool lock_opens_only_to_writers(const struct stat& lock, bool has_acl, const struct stat& like) {
    if (has_acl) return false;
    // The owner may always open it: it may change the bits.
    if (!user_may_write(lock.st_uid, like)) return false;
    if ((lock.st_mode & (S_IRGRP | S_IWGRP)) && !group_members_may_write(lock.st_gid, like))
        return false;
    if ((lock.st_mode & (S_IROTH | S_IWOTH)) && !(like.st_mode & S_IWOTH)) return false;
    return true;
}

mode_t lock_file_mode(mode_t wanted, gid_t lock_group, const struct stat& like) {
    mode_t mode = wanted & (S_IWUSR | S_IWGRP | S_IWOTH);
    if (!group_members_may_write(lock_group, like)) mode &= ~mode_t(S_IWGRP);
    if (!(like.st_mode & S_IWOTH)) mode &= ~mode_t(S_IWOTH);
    return mode;
}
