// The calls that not every system has, in the form this build has them: the system's own,
// or (built with TAMSETUP_PRETEND_MISSING, as on a system without them) the stand-ins.
#include "safekeeping/system_calls.h"
#include "settings_test_support.h"

#include <dirent.h>
#include <sys/wait.h>

namespace {

int open_for_lock(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// The lock belongs to the open description: a second description of the same file, in
// this process or another, waits until the first is closed.
TEST(SystemCalls, ExclusiveLockBelongsToItsOpenDescription) {
    ScratchDir dir;
    const std::string path = dir.file("lock");
    const int first = open_for_lock(path);
    const int second = open_for_lock(path);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(try_exclusive_lock(first)) << strerror(errno);
    errno = 0;
    EXPECT_FALSE(try_exclusive_lock(second));
    EXPECT_EQ(errno, EWOULDBLOCK);

    const pid_t child = fork();
    if (child == 0) {
        const int own = open_for_lock(path);
        _exit(own >= 0 && !try_exclusive_lock(own) && errno == EWOULDBLOCK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took it";

    close(first);
    EXPECT_TRUE(try_exclusive_lock(second)) << strerror(errno);
    close(second);
}

TEST(SystemCalls, RandomBytesDifferFromCallToCall) {
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(system_random_bytes(a, sizeof a));
    ASSERT_TRUE(system_random_bytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    const unsigned char zeros[32] = {};
    EXPECT_NE(std::memcmp(a, zeros, sizeof a), 0);
}

size_t entries_of(const std::string& path) {
    size_t count = 0;
    DIR* dir = opendir(path.c_str());
    while (dir && readdir(dir)) ++count;
    if (dir) closedir(dir);
    return count;
}

// An unnamed file leaves no entry in its directory; where there is none, the caller is
// told so and names its file itself.
TEST(SystemCalls, UnnamedFileLeavesNoEntryOrIsRefused) {
    ScratchDir dir;
    const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    errno = 0;
    const int fd = open_unnamed_file(dir_fd, 0600);
    if (have_unnamed_files) {
        if (fd < 0 && errno == EOPNOTSUPP) GTEST_SKIP() << "no unnamed files on this file system";
        ASSERT_GE(fd, 0) << strerror(errno);
        EXPECT_EQ(write(fd, "x", 1), 1);
        EXPECT_EQ(entries_of(dir.path), 2u) << "only . and ..";
        close(fd);
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, EOPNOTSUPP);
    }
    close(dir_fd);
}

TEST(SystemCalls, DirectoryOpensAsAPathOrIsRefused) {
    ScratchDir dir;
    errno = 0;
    const int fd = open_directory_path_only(AT_FDCWD, dir.path.c_str());
    if (have_path_only_open) {
        ASSERT_GE(fd, 0) << strerror(errno);
        struct stat st {};
        EXPECT_EQ(fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        close(fd);
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, EACCES);
    }
}

// Set, listed, read back, removed; or, with no attributes, every call says so.
TEST(SystemCalls, AttributesRoundTripOrAreNone) {
    ScratchDir dir;
    const int fd = open_for_lock(dir.file("file"));
    ASSERT_GE(fd, 0);
    if (!have_extended_attributes) {
        char buffer[16];
        EXPECT_EQ(list_attributes_of(fd, buffer, sizeof buffer), -1);
        EXPECT_EQ(errno, ENOTSUP);
        EXPECT_EQ(get_attribute_of(fd, "user.a", buffer, sizeof buffer), -1);
        EXPECT_EQ(errno, ENOTSUP);
        EXPECT_EQ(set_attribute_of(fd, "user.a", "1", 1), -1);
        EXPECT_EQ(errno, ENOTSUP);
        EXPECT_EQ(remove_attribute_of(fd, "user.a"), -1);
        EXPECT_EQ(errno, ENOTSUP);
        close(fd);
        return;
    }
    if (set_attribute_of(fd, "user.tamsetup-a", "first", 5) != 0) {
        const int error = errno;
        close(fd);
        GTEST_SKIP() << "no user attributes on this file system: " << strerror(error);
    }
    ASSERT_EQ(set_attribute_of(fd, "user.tamsetup-b", "", 0), 0) << strerror(errno);
    const ssize_t size = list_attributes_of(fd, nullptr, 0);
    ASSERT_GT(size, 0);
    std::string names(size_t(size), '\0');
    ASSERT_EQ(list_attributes_of(fd, names.data(), names.size()), size);
    EXPECT_NE(names.find(std::string("user.tamsetup-a\0", 16)), std::string::npos) << names;
    EXPECT_NE(names.find(std::string("user.tamsetup-b\0", 16)), std::string::npos) << names;
    char value[16] = {};
    EXPECT_EQ(get_attribute_of(fd, "user.tamsetup-a", nullptr, 0), 5);
    EXPECT_EQ(get_attribute_of(fd, "user.tamsetup-a", value, sizeof value), 5);
    EXPECT_EQ(std::string(value, 5), "first");
    EXPECT_EQ(get_attribute_of(fd, "user.tamsetup-a", value, 2), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(remove_attribute_of(fd, "user.tamsetup-a"), 0);
    EXPECT_EQ(get_attribute_of(fd, "user.tamsetup-a", value, sizeof value), -1);
    close(fd);
}

} // namespace
