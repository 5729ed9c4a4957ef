// Asking the system, through the directory load kept open, whether a save would be let
// through; the save itself is safe_write.cpp's.
#include "safekeeping/write_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool may_save_settings(const SettingsLocation& where) {
    if (where.dir_fd < 0 || where.unsafe_link || where.name.empty()) return false;
    const char* name = where.name.c_str();
    struct stat st {};
    if (fstatat(where.dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISREG(st.st_mode) && faccessat(where.dir_fd, name, W_OK, 0) == 0;
    if (errno != ENOENT) return false;
    return faccessat(where.dir_fd, ".", W_OK | X_OK, 0) == 0;
}
