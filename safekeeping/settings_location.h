// Where the settings file lives: the settings name walked once, at load, component by
// component to a directory held open and a final name in it, so that a link or directory
// swapped before the save is never followed, and no link that another user could have
// planted is followed anywhere on the way.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// Whether a final name is looked up as given, or, when it isn't there, by a name in the
// same directory that differs from it only in case (a file copied from a DOS drive).
enum class NameLookup { exact, or_case_variant };

struct SettingsLocation {
    // The directory that holds the file, open from load to save; -1 when it could not be
    // opened (error says why) or the name was refused.
    int dir_fd = -1;
    // True when dir_fd could only be opened as a path (no read permission on the
    // directory): enough to work in, not enough to flush it or to list it.
    bool dir_path_only = false;
    // The final component in that directory; never a symbolic link at load time.
    std::string name;
    int error = 0;
    // A symbolic link on the way (the final name's included) that someone other than
    // this user, root or the owner of its closed directory could have planted: it is not
    // followed, and nothing is read or written through it. refused_link is the link as
    // the walk reached it, refused_link_owner its owner.
    bool unsafe_link = false;
    std::string refused_link;
    uid_t refused_link_owner = 0;
    // How the final name was looked up, kept for the look again before a save.
    NameLookup lookup = NameLookup::exact;
    // With NameLookup::or_case_variant: the other names in the directory that differ
    // from the final name only in case. When the name as given is there, these stand
    // beside it; when it isn't and exactly one such name is, that one is the final name;
    // when two or more are and the name isn't, the name is ambiguous and none is used.
    std::vector<std::string> case_variants;
    bool ambiguous = false;
    // The final component as found when it differs from the one given: the case variant
    // used in its place. Empty when the name was used as given.
    std::string found_as;
};

// Walks given to its directory and final name. Every symbolic link met, the final name's
// included, is followed only when link_may_be_followed allows it. Returns false with
// location.error (and location.unsafe_link or location.ambiguous) set when there is no
// usable location.
bool resolve_settings_location(const char* given, SettingsLocation& location,
                               NameLookup lookup = NameLookup::exact);

// Closes the directory; the location is empty afterwards.
void release_settings_location(SettingsLocation& location);

// Whether a link owned by link_owner, in a directory owned by dir_owner with dir_mode,
// may be followed by self: the link belongs to self or to root, or to the owner of its
// directory while nobody but that owner and root can write the directory (no group and
// no other write bit; an ACL's mask shows as the group bits).
bool link_may_be_followed(uid_t link_owner, uid_t dir_owner, mode_t dir_mode, uid_t self);

// The names in the directory dir_fd, other than name itself, that differ from name only
// in the case of ASCII letters, sorted. Empty when the directory can't be listed.
std::vector<std::string> case_variants_of(int dir_fd, const std::string& name);

// The user's login name for uid, or the number when the system has no name for it.
std::string user_name(uid_t uid);

// Opens given with flags (O_RDONLY and what the caller adds) through the same walk and link
// rule; O_NOFOLLOW is added, so a link at the final name is never opened. A link on the
// proc file system at the final name (/dev/stdin, /proc/self/fd/N) names a file this
// process already holds open and is opened as the kernel resolves it. Returns the
// descriptor, or -1 with errno set (where.unsafe_link and where.refused_link when a link
// was refused).
int open_for_reading(const char* given, SettingsLocation& where, int flags,
                     NameLookup lookup = NameLookup::exact);
