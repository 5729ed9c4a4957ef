// scripts/need-packages, which every make target calls for what it needs, waits for the
// package lock another apt-get or dpkg holds instead of failing at once. The lock is that
// of a package state of the test's own, so that the machine's apt is never held up.
#include "e2e/pty_session.h"
#include "e2e/run_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(PackageLock, TheInstallWaitsForALockHeldAFewSeconds) {
    if (geteuid() != 0) GTEST_SKIP() << "need-packages installs only as root";
    if (access("/usr/bin/apt-get", X_OK) != 0) GTEST_SKIP() << "apt-get is not installed";
    TempDir dir;
    for (const char* sub : {"dpkg", "dpkg/updates", "dpkg/info", "lists", "lists/partial", "cache",
                            "cache/archives", "cache/archives/partial"})
        ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0755), 0) << sub;
    ASSERT_EQ(close(open(dir.file("dpkg/status").c_str(), O_WRONLY | O_CREAT, 0644)), 0);
    // Held as apt-get and dpkg hold it: a write lock on the frontend lock file.
    const int lock = open(dir.file("dpkg/lock-frontend").c_str(), O_RDWR | O_CREAT, 0640);
    ASSERT_GE(lock, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);
    std::thread release([lock] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        close(lock);
    });
    ProcessOptions options;
    options.env = {{"TAMSETUP_APT_OPTIONS",
                    "-o Dir::State::status=" + dir.file("dpkg/status") + " -o Dir::State::Lists=" +
                        dir.file("lists") + " -o Dir::Cache=" + dir.file("cache") +
                        " -o Dir::Etc::SourceList=" + dir.file("none.list") +
                        " -o Dir::Etc::SourceParts=" + dir.file("none.d")}};
    // A package that is in no archive: once past the lock, apt-get can't find it.
    const ProcessResult run =
        run_process(std::string(TAMSETUP_SOURCE_DIR) + "/scripts/need-packages",
                    {"tamsetup-no-such-package"}, options);
    release.join();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("waiting up to 300 s for the package lock"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Unable to acquire the dpkg frontend lock"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Unable to locate package tamsetup-no-such-package"), std::string::npos)
        << run.err;
}

} // namespace
