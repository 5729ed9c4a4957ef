// What a save killed part-way leaves beside the settings file: at most a temporary of
// this program's own naming, which the next save clears; nothing else is ever removed.
#include "safekeeping/safe_write.h"
#include "safekeeping/temp_names.h"
#include "settings/compare_and_swap.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"
#include "shared_system_support.h"

#include <csignal>
#include <random>
#include <sys/time.h>

namespace {

TEST(TempNames, CarryTheHostAndTheProcessOfTheWriter) {
    const std::string name = temp_name_for("tamrk.inf");
    ASSERT_EQ(name.rfind(".tamrk.inf.tmp-", 0), 0u) << name;
    std::string host;
    pid_t pid = 0;
    ASSERT_TRUE(parse_temp_name(name, "tamrk.inf", host, pid)) << name;
    EXPECT_EQ(pid, getpid());
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    EXPECT_EQ(host, own);
    EXPECT_NE(temp_name_for("tamrk.inf"), name);
}

TEST(TempNames, OnlyThisProgramsNamesForThisFileAreTaken) {
    struct Case {
        const char* entry;
        bool taken;
        const char* host;
        pid_t pid;
    } cases[] = {
        {".tamrk.inf.tmp-node-7-12-0123456789abcdef", true, "node-7", 12},
        {".tamrk.inf.tmp-h-1-0123456789abcdef", true, "h", 1},
        {".tamrk.inf.tmp--1-0123456789abcdef", false, "", 0},
        {".tamrk.inf.tmp-h-1-0123456789abcde", false, "", 0},
        {".tamrk.inf.tmp-h-x-0123456789abcdef", false, "", 0},
        {".tamrk.inf.tmp-h-1-0123456789ABCDEF", false, "", 0},
        {".other.inf.tmp-h-1-0123456789abcdef", false, "", 0},
        {"tamrk.inf", false, "", 0},
        {".tamrk.inf.1234.0.0123456789abcdef.tmp", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        pid_t pid = 0;
        EXPECT_EQ(parse_temp_name(c.entry, "tamrk.inf", host, pid), c.taken) << c.entry;
        if (!c.taken) continue;
        EXPECT_EQ(host, c.host) << c.entry;
        EXPECT_EQ(pid, c.pid) << c.entry;
    }
}

class Leftovers : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
        write_bytes(path, default_settings_image());
        load_settings();
    }
    void make(const std::string& name, time_t age_seconds) const {
        write_bytes(dir.file(name), Bytes{1, 2, 3});
        const timeval when[2] = {{time(nullptr) - age_seconds, 0},
                                 {time(nullptr) - age_seconds, 0}};
        ASSERT_EQ(utimes(dir.file(name).c_str(), when), 0);
    }
};

// A process id that ran once on this host and no longer does.
pid_t gone_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string temp_of(const std::string& host, pid_t pid) {
    return ".tamrk.inf.tmp-" + host + "-" + std::to_string(pid) + "-0123456789abcdef";
}

std::string own_host() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// A recent temporary of a writer that runs on this host as another user: the system
// answers that the process exists but may not be signalled, so the writer is alive and
// its temporary stays.
TEST_F(Leftovers, TemporaryOfAnotherUsersLiveWriterStays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    // This test process runs as root, and the save below runs as another user.
    const std::string theirs = temp_of(own_host(), getpid());
    make(theirs, 0);
    ASSERT_EQ(chown(dir.path.c_str(), OTHER_USER, OTHER_USER), 0);
    ASSERT_EQ(chown(path.c_str(), OTHER_USER, OTHER_USER), 0);
    const ChildOutcome saved =
        run_as(OTHER_USER, OTHER_USER, OTHER_USER, [] { return save_settings(); });
    ASSERT_EQ(saved.result, 0) << strerror(saved.error);
    const std::vector<std::string> left = dir.entries();
    EXPECT_EQ(std::count(left.begin(), left.end(), theirs), 1)
        << "a live writer's temporary was removed";
}

TEST_F(Leftovers, NextSaveClearsOnlyStaleTemporaries) {
    const std::string dead = temp_of(own_host(), gone_process());
    const std::string live_recent = temp_of(own_host(), getpid());
    const std::string live_old = temp_of(own_host(), getppid()) + "0";
    const std::string live_old_valid = temp_of(own_host(), getppid());
    // No process of that number runs here, but it may on the host that wrote it.
    const std::string remote_recent = temp_of("elsewhere", gone_process());
    const std::string remote_old = temp_of("elsewhere", 2);
    make(dead, 0);
    make(live_recent, 0);
    make(live_old, 3600);       // not of this program's naming, however old
    make(live_old_valid, 3600); // the writer runs, but it is older than ten minutes
    make(remote_recent, 60);
    make(remote_old, STALE_TEMP_SECONDS + 60);
    make("tamrk.inf.bak", 3600);
    make(".tamrk.inf.swp", 3600);
    ASSERT_EQ(mkdir(dir.file(temp_of(own_host(), gone_process())).c_str(), 0700), 0);

    ASSERT_EQ(save_settings(), 0);
    std::vector<std::string> left = dir.entries();
    const std::vector<std::string> removed = {dead, live_old_valid, remote_old};
    for (const std::string& name : removed)
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name << " stayed";
    for (const std::string& name :
         {live_recent, live_old, remote_recent, std::string("tamrk.inf.bak"),
          std::string(".tamrk.inf.swp"), std::string("tamrk.inf")})
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name << " was removed";
    EXPECT_EQ(left.size(), 7u) << "the directory of that name stays too";
}

// A process killed at random points while it saves, 500 times: the file always holds
// the old or the new bytes, beside it there is at most one temporary of this program's
// naming (the writers' lock leaves nothing), the lock is free at once, and the next save
// clears the temporary. With and without the unnamed new file.
class KilledSaves : public Leftovers, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledSaves, LeaveOldOrNewBytesAndNothingTheNextSaveKeeps) {
    settings_try_unnamed_temp = GetParam();
    const char* const prm_versions[] = {"Bbs.Prm", "C:\\A\\LONGER\\PATH\\FOR\\THE\\PRM.PRM"};
    Bytes versions[2];
    for (int v : {1, 0}) {
        std::strcpy(prm_path, prm_versions[v]);
        ASSERT_EQ(save_settings(), 0);
        versions[v] = read_bytes(path);
    }

    constexpr int KILLS = 500;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    int temporaries_seen = 0;
    for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            settings_write_call = [](int fd, const void* data, size_t) {
                return ::write(fd, data, 1);
            };
            // Each save as the editor makes it: the lock, the compare, the write.
            DiskState now;
            for (unsigned turn = 0;; ++turn) {
                std::strcpy(prm_path, prm_versions[turn % 2]);
                save_unless_changed(now);
            }
        }
        usleep(useconds_t(delay_us(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        const Bytes now = read_bytes(path);
        ASSERT_TRUE(now == versions[0] || now == versions[1])
            << "kill " << kill_number << ": " << now.size() << " bytes of neither version";
        std::vector<std::string> others = dir.entries();
        for (const char* kept : {"tamrk.inf", ".tamrk.inf.lock"})
            others.erase(std::remove(others.begin(), others.end(), kept), others.end());
        ASSERT_LE(others.size(), 1u) << "kill " << kill_number;
        for (const std::string& name : others) {
            std::string host;
            pid_t pid = 0;
            ASSERT_TRUE(parse_temp_name(name, "tamrk.inf", host, pid)) << name;
            EXPECT_EQ(pid, child);
            ++temporaries_seen;
        }
        // The lock died with its holder: the next save takes it at once.
        SaveLock lock;
        ASSERT_EQ(take_save_lock(loaded_settings.location.dir_fd, "tamrk.inf", lock, 0),
                  LockOutcome::taken)
            << "kill " << kill_number << ": the lock outlived its holder";
        release_save_lock(lock);
        // The next save (of this process) clears what the killed one left; the file the
        // killed one wrote is taken in first, as Overwrite does.
        std::strcpy(prm_path, prm_versions[kill_number % 2]);
        DiskState seen = look_at_disk();
        accept_disk_state(seen);
        ASSERT_EQ(save_unless_changed(seen), SwapResult::written);
        ASSERT_EQ(dir.entries(), (std::vector<std::string>{".tamrk.inf.lock", "tamrk.inf"}))
            << "kill " << kill_number;
    }
    settings_try_unnamed_temp = true;
    RecordProperty("temporaries_seen", temporaries_seen);
}

INSTANTIATE_TEST_SUITE_P(NewFileKinds, KilledSaves, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "unnamed" : "named"; });

} // namespace
