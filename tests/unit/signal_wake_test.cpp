// The pipe a signal handler writes to wake the terminal's wait: neither end ever blocks
// (a handler that writes into a full pipe must not hang, and the drain stops at empty),
// and neither reaches a program started from the editor.
#include "terminal/ncurses_parts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string fd_target(int fd) {
    char target[256];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The other end of the pipe whose one end is fd, found among this process's descriptors.
int other_end(int fd) {
    const std::string pipe = fd_target(fd);
    DIR* dir = opendir("/proc/self/fd");
    int found = -1;
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        const int other = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && other != fd && other != dirfd(dir) &&
            fd_target(other) == pipe)
            found = other;
    }
    if (dir) closedir(dir);
    return found;
}

TEST(SignalWake, BothEndsNeverBlockAndCloseOnExec) {
    install_signal_handlers("");
    const int read_end = signal_wake_fd();
    ASSERT_GE(read_end, 0);
    ASSERT_EQ(fd_target(read_end).rfind("pipe:", 0), 0u) << fd_target(read_end);
    const int write_end = other_end(read_end);
    ASSERT_GE(write_end, 0);
    for (int fd : {read_end, write_end}) {
        EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    }
    EXPECT_NE(fcntl(write_end, F_GETFL) & O_ACCMODE, O_RDONLY);
    // A signal wakes it; the drain empties it and returns.
    raise(SIGWINCH);
    char byte = 0;
    EXPECT_EQ(read(read_end, &byte, 1), 1);
    raise(SIGWINCH);
    clear_signal_wake();
    EXPECT_EQ(read(read_end, &byte, 1), -1);
    EXPECT_TRUE(take_resize());
    remove_signal_handlers();
}

} // namespace
