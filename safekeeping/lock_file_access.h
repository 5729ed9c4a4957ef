// Who may open the writers' lock file: only users who may write the settings file it is
// for, judged by owner, group and permission bits.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// Whether the user uid may write a file with the status like, by its owner, group and
// permission bits as the kernel applies them (root may write every file). ACL entries of
// like are not counted.
bool user_may_write(uid_t uid, const struct stat& like);

// Whether a lock file with the status lock opens to nobody who may not write a file with
// the status like: its owner may write like; its group's bits are set only when every
// member of its group may (like's own group, with write permission for it, or like
// writable by all); its other bits only when like is writable by all. A lock file that
// carries an access ACL (has_acl) is refused, since its entries may name anyone.
bool lock_opens_only_to_writers(const struct stat& lock, bool has_acl, const struct stat& like);

// The permission bits for a lock file of the group lock_group beside a file like: the
// write bits wanted (like's own, or those of a file about to be made) less any class that
// would let in users who may not write like, and never a read bit.
mode_t lock_file_mode(mode_t wanted, gid_t lock_group, const struct stat& like);
