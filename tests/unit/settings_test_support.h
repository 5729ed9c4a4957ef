// Shared pieces of the settings file tests: a scratch directory, byte images built in the
// test, and running a save without root's power over permission bits.
#pragma once
#include "settings/config_record.h"
#include "settings/working_vars.h"
#include "shell/display.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The file a save writes when nothing was loaded or edited on a color screen, built
// field by field: 396 bytes.
inline Bytes default_settings_image();

// A directory under /tmp, removed with everything in it at the end of the test. The
// path stays short so that a settings name inside it fits in 63 characters.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char name[] = "/tmp/tamset.XXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~ScratchDir() {
        chmod(path.c_str(), 0700);
        nftw(
            path.c_str(),
            [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    // Names in the directory, apart from . and ..; a save must leave no temporary behind.
    std::vector<std::string> entries() const;
};

inline std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

inline Bytes read_bytes(const std::string& path) {
    Bytes bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    uint8_t chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    close(fd);
    return bytes;
}

inline void put_word(Bytes& bytes, int offset, uint16_t value) {
    bytes[size_t(offset)] = uint8_t(value & 0xFF);
    bytes[size_t(offset) + 1] = uint8_t(value >> 8);
}

inline uint16_t get_word(const Bytes& bytes, int offset) {
    return uint16_t(bytes[size_t(offset)] | bytes[size_t(offset) + 1] << 8);
}

// The text bytes without a terminator; callers add one where they want it.
inline void put_text(Bytes& bytes, int offset, const std::string& text) {
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

inline void name_settings_file(const std::string& path) {
    std::memset(settings_name, 0, sizeof settings_name);
    std::strncpy(settings_name, path.c_str(), sizeof settings_name - 1);
}

// The start-up state before loading: the color defaults of a color screen and the chat
// text defaults copied in, as the shell does.
inline void set_startup_defaults() {
    set_default_colors(3);
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;
}

struct ChildOutcome {
    int result = -2; // -2: the child could not drop its privileges or died
    int error = 0;
};

constexpr uid_t NOBODY = 65534;

// Runs action in a child process once become() has changed who the child is (false: the
// child ends at once), and hands back the action's result and errno.
inline ChildOutcome run_forked(const std::function<bool()>& become,
                               const std::function<int()>& action) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (!become()) _exit(3);
        ChildOutcome outcome;
        outcome.result = action();
        outcome.error = errno;
        if (write(channel[1], &outcome, sizeof outcome) != ssize_t(sizeof outcome)) _exit(2);
        _exit(0);
    }
    close(channel[1]);
    ChildOutcome outcome;
    if (read(channel[0], &outcome, sizeof outcome) != ssize_t(sizeof outcome)) outcome = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return outcome;
}

// Runs action in a child process and hands back its result and errno. With unprivileged,
// the child first becomes an ordinary user (nobody, when the tests run as root), so that
// permission bits bind it; a run that is not root can't, and the action is not run.
inline ChildOutcome run_in_child(const std::function<int()>& action, bool unprivileged) {
    if (!unprivileged) return run_forked([] { return true; }, action);
    if (geteuid() != 0) return {};
    return run_forked(
        [] { return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0; },
        action);
}

inline ChildOutcome run_unprivileged(const std::function<int()>& action) {
    return run_in_child(action, true);
}

inline Bytes default_settings_image() {
    Bytes image(396, 0);
    put_word(image, 0, 3032);
    const uint16_t colors[] = {0x03, 0x30, 0x30, 0x30, 0x3F, 0x00, 0x0F,
                               0x07, 0x1F, 0x1B, 0x6E, 0x6F, 0x6A};
    for (int i = 0; i < 13; ++i) put_word(image, 2 + 2 * i, colors[i]);
    for (int day = 0; day < 7; ++day) {
        const int base = 132 + 16 * day;
        for (int i = 0; i < 12; ++i) image[size_t(base + i)] = 0xFF;
        put_word(image, base + 12, 6);
    }
    put_word(image, 244, 5);
    const int offsets[][2] = {{314, 55}, {316, 45}, {318, 44}, {320, 43},
                              {322, 20}, {324, 28}, {326, 0},  {328, 10}};
    for (const auto& field : offsets) put_word(image, field[0], uint16_t(field[1]));
    const char strings[] =
        "Tamrk.Cpt\0Tamrk.Abt\0Bbs.Prm\0$SLastus$N.Dat\0\0\0Tamrk.Blk\0Tamrk.Hlp";
    std::memcpy(image.data() + 330, strings, sizeof strings);
    return image;
}
