// Giving a replacement file exactly the access of the file it replaces: owner, group,
// permission bits, the ACL and every other extended attribute.
#pragma once
#include <sys/stat.h>

// Copies the access of the file open as old_fd (with status old) to new_fd and checks
// the result. Returns false when any part could not be carried over or came out
// different; the replacement must then not be used.
bool copy_access(int old_fd, const struct stat& old, int new_fd);
