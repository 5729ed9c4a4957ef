// Naming the temporary files a save writes beside the settings file, and clearing those a
// killed save left behind; files of any other naming are never touched.

#include "safekeeping/temp_names.h"

#include "safekeeping/system_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of the file's own name to tell whose temporary it is, short enough that the
// whole name stays within the system's limit for one name.
constexpr size_t TEMP_BASE_CHARS = 100;
constexpr size_t HOST_CHARS = 64;
// Must agree with the %016llx in temp_name_for, or parse_temp_name would reject the names made
// here.
constexpr size_t RANDOM_DIGITS = 16;

std::string prefix_for(const std::string& target) {
    // Appended piece by piece: "." + a string draws a false warning of overlapping copies
    // from gcc 12.
    std::string prefix(1, '.');
    prefix.append(target, 0, TEMP_BASE_CHARS);
    prefix += ".tmp-";
    return prefix;
}

// The host as it stands in a temporary's name. A slash can't be part of a file name, so it becomes
// '_', as do blanks and control characters. writer_is_gone compares with this same altered form,
// so both sides must go through here.
std::string this_host() {
    // One byte more than gethostname is told of, and zeroed, so the name ends in a NUL even if it
    // was cut.
    char host[HOST_CHARS + 1] = {};
    if (gethostname(host, HOST_CHARS) != 0 || host[0] == 0) return "localhost";
    std::string name = host;
    for (char& c : name)
        if (c == '/' || c <= ' ') c = '_';
    return name;
}

uint64_t random_bits() {
    uint64_t bits = 0;
    if (system_random_bytes(&bits, sizeof bits)) return bits;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts the calls in this process, so that two names made within one tick of the clock still
    // differ.
    static unsigned serial;
    return (uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ uint64_t(now.tv_sec)) + ++serial;
}

bool all_digits(const std::string& text, bool hex) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = hex && c >= 'a' && c <= 'f';
        if (!digit && !letter) return false;
    }
    return true;
}

bool writer_is_gone(const std::string& host, pid_t pid) {
    // Signal 0 sends nothing and only tests for the process. ESRCH alone means gone: EPERM comes
    // from a live process of another user. The test pid > 0 matters because kill takes 0 and
    // negative numbers for groups.
    return host == this_host() && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string temp_name_for(const std::string& target) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%ld-%016llx", long(getpid()),
                  static_cast<unsigned long long>(random_bits()));
    return prefix_for(target) + this_host() + tail;
}

bool parse_temp_name(const std::string& entry, const std::string& target, std::string& host,
                     pid_t& pid) {
    const std::string prefix = prefix_for(target);
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    // Read from the right, since a host may hold dashes itself. For target "a",
    // ".a.tmp-my-pc-42-0123456789abcdef" has its last dash at 15 and the one before at 12; the
    // prefix is 7 long, so the host is "my-pc" and the process 42.
    const size_t random_dash = entry.rfind('-');
    if (random_dash == std::string::npos || random_dash < prefix.size()) return false;
    const size_t pid_dash = entry.rfind('-', random_dash - 1);
    if (pid_dash == std::string::npos || pid_dash < prefix.size()) return false;
    const std::string random = entry.substr(random_dash + 1);
    const std::string process = entry.substr(pid_dash + 1, random_dash - pid_dash - 1);
    // Nine digits at most keep the number within a 32-bit pid_t.
    if (random.size() != RANDOM_DIGITS || !all_digits(random, true) ||
        !all_digits(process, false) || process.size() > 9)
        return false;
    host = entry.substr(prefix.size(), pid_dash - prefix.size());
    pid = pid_t(std::atol(process.c_str()));
    return !host.empty();
}

void remove_stale_temps(int dir_fd, const std::string& target) {
    // A fresh open gives the listing its own read position, and closedir can close it while dir_fd
    // stays the caller's.
    const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* dir = fdopendir(list_fd);
    if (!dir) {
        close(list_fd);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        std::string host;
        pid_t pid = 0;
        if (!parse_temp_name(entry->d_name, target, host, pid)) continue;
        struct stat st {};
        if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Age counts even for a writer that still runs: at 600 seconds its file stays, at 601 it
        // goes. It is also the only test for files from other hosts.
        if (writer_is_gone(host, pid) || now - st.st_mtime > STALE_TEMP_SECONDS)
            unlinkat(dir_fd, entry->d_name, 0);
    }
    closedir(dir);
}
