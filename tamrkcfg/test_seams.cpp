// The test build's seams, set from the environment: TAMRKCFG_TEST_HOLD_MS=N holds every
// write N milliseconds after its compare (first making the file TAMRKCFG_TEST_HELD_MARK
// names, when set, so that a test knows the writer is held; with
// TAMRKCFG_TEST_HOLD_BEFORE_COMPARE=1 the hold comes between the read and the compare
// instead), TAMRKCFG_TEST_MEET=DIR with TAMRKCFG_TEST_MEET_COUNT=N holds every write at the
// same place until N writers have reached it (each makes a file in DIR, and waits until DIR
// holds N, at most until 20 s after the first came), so that they all compared before any
// of them writes,
// TAMRKCFG_TEST_NO_LOCK=1 takes no lock, TAMRKCFG_TEST_FAIL_FSYNC=1 fails every
// flush of the save with EIO. TAMRKCFG_TEST_SCRATCH_HOLD=read (or
// write) with TAMRKCFG_TEST_SCRATCH_HELD_MARK=PATH holds edit the first time it is about to
// read its scratch text back (or to make it anew for another round): it makes the file
// PATH and waits until the test has removed it again (10 s at most), so that the test can
// swap the name meanwhile.
#include "tamrkcfg/test_seams.h"

#include "safekeeping/safe_write.h"
#include "settings/compare_and_swap.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/scratch_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifdef TAMRKCFG_TEST_SEAMS
namespace {

long hold_ms;
const char* held_mark;

const char* meet_dir;
long meet_count;

// How many writers have come to the meeting, and when the first came.
long writers_met(time_t& first) {
    DIR* d = opendir(meet_dir);
    if (!d) return 0;
    long n = 0;
    while (const dirent* e = readdir(d)) {
        struct stat st {};
        if (e->d_name[0] == '.' || fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (n++ == 0 || st.st_mtime < first) first = st.st_mtime;
    }
    closedir(d);
    return n;
}

// Waits until all have come, or 20 s after the first came: writers that never all meet
// (where the lock lets one at a time through) go on one after another.
void meet_the_others() {
    const std::string mine = std::string(meet_dir) + "/" + std::to_string(getpid());
    close(open(mine.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const timespec pause = {0, 5 * 1000000};
    for (time_t first = 0; writers_met(first) < meet_count && time(nullptr) < first + 20;)
        nanosleep(&pause, nullptr);
}

void hold() {
    if (held_mark) close(open(held_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (meet_dir) meet_the_others();
    const timespec pause = {hold_ms / 1000, (hold_ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

const char* scratch_hold_moment;
const char* scratch_held_mark;

void hold_scratch_file(const char* moment) {
    if (!scratch_hold_moment || std::strcmp(moment, scratch_hold_moment) != 0) return;
    scratch_hold_moment = nullptr; // once
    close(open(scratch_held_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const timespec pause = {0, 10 * 1000000};
    for (int waited = 0; waited < 1000 && access(scratch_held_mark, F_OK) == 0; ++waited)
        nanosleep(&pause, nullptr);
}

} // namespace

void install_test_seams() {
    if (const char* ms = std::getenv("TAMRKCFG_TEST_HOLD_MS")) {
        hold_ms = std::atol(ms);
        held_mark = std::getenv("TAMRKCFG_TEST_HELD_MARK");
        if (std::getenv("TAMRKCFG_TEST_HOLD_BEFORE_COMPARE"))
            before_compare_hook = hold;
        else
            settings_before_swap_hook = hold;
    }
    meet_dir = std::getenv("TAMRKCFG_TEST_MEET");
    if (meet_dir) {
        const char* count = std::getenv("TAMRKCFG_TEST_MEET_COUNT");
        meet_count = count ? std::atol(count) : 0;
        if (!settings_before_swap_hook && !before_compare_hook) settings_before_swap_hook = hold;
    }
    if (std::getenv("TAMRKCFG_TEST_NO_LOCK")) settings_use_save_lock = false;
    if (std::getenv("TAMRKCFG_TEST_FAIL_FSYNC"))
        settings_fsync_call = [](int) {
            errno = EIO;
            return -1;
        };
    scratch_hold_moment = std::getenv("TAMRKCFG_TEST_SCRATCH_HOLD");
    scratch_held_mark = std::getenv("TAMRKCFG_TEST_SCRATCH_HELD_MARK");
    if (scratch_hold_moment && scratch_held_mark) scratch_file_hook = hold_scratch_file;
}
#else
void install_test_seams() {}
#endif
