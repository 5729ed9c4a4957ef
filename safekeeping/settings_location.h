// Where the settings file lives: the settings name resolved once, at load, to a directory
// held open and a final name in it, so that a link or directory swapped before the save
// is never followed.
#pragma once
#include <string>
#include <sys/types.h>

struct SettingsLocation {
    // The directory that holds the file, open from load to save; -1 when it could not be
    // opened (error says why) or the name was refused.
    int dir_fd = -1;
    // True when dir_fd could only be opened as a path (no read permission on the
    // directory): enough to work in, not enough to flush it.
    bool dir_path_only = false;
    // The final component in that directory; never a symbolic link at load time.
    std::string name;
    int error = 0;
    // A symbolic link at the name that someone other than this user or root could have
    // planted: it is not followed, and nothing is read or written through it.
    bool unsafe_link = false;
};

// Resolves given to its directory and final name. Symbolic links at the final name are
// followed only when they can't have been planted by someone else: the link belongs to
// the effective user or to root, or its directory belongs to one of them and may be
// written by no group and no other user. Returns false with location.error (or
// location.unsafe_link) set when there is no usable location.
bool resolve_settings_location(const char* given, SettingsLocation& location);

// Closes the directory; the location is empty afterwards.
void release_settings_location(SettingsLocation& location);

// Whether a link with link_owner in the directory described by dir_owner and dir_mode
// may be followed, under the rule above.
bool link_may_be_followed(uid_t link_owner, uid_t dir_owner, mode_t dir_mode, uid_t self);
