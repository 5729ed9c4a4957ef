// Any bytes as the settings file: loading must keep every path a terminated string of at
// most 63 characters, and what a save writes must load back to the same settings and
// save again to the same bytes.
#include "settings/config_record.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/display.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Everything a load sets, to compare one load with another.
struct Settings {
    // Held in the order of the COLORS table, which both take_settings and put_settings index.
    uint16_t colors[13];
    uint16_t session_flags;
    int16_t poll_period, blank_minutes, task_number;
    int32_t blank_countdown;
    char paths[PATH_COUNT][PATH_SIZE];
    int version_warning;
    // Compares whole arrays, so bytes after a path's terminator count too: two paths that read the
    // same still differ if their leftovers do.
    bool operator==(const Settings&) const = default;
};

uint16_t* const COLORS[13] = {
    &reserved_color_a, &border_color, &reserved_color_b, &normal_color,     &highlight_color,
    &reserved_color_c, &bar_on_color, &bar_off_color,    &sysop_text_color, &caller_text_color,
    &label_color,      &info_color,   &mtasker_color};

Settings take_settings() {
    Settings s{};
    for (int i = 0; i < 13; ++i) s.colors[i] = *COLORS[i];
    s.session_flags = session_flags;
    s.poll_period = poll_period;
    s.blank_minutes = blank_minutes;
    s.task_number = task_number;
    s.blank_countdown = blank_countdown;
    // Copies all PATH_SIZE bytes rather than a string, so leftovers after the terminator are kept
    // for the comparison.
    for (int i = 0; i < PATH_COUNT; ++i) std::memcpy(s.paths[i], PATH_SETTINGS[i].value, PATH_SIZE);
    s.version_warning = version_warning;
    return s;
}

// The inverse of take_settings. A global handled in only one of the two would escape the
// comparison or carry over from one input to the next.
void put_settings(const Settings& s) {
    for (int i = 0; i < 13; ++i) *COLORS[i] = s.colors[i];
    session_flags = s.session_flags;
    poll_period = s.poll_period;
    blank_minutes = s.blank_minutes;
    task_number = s.task_number;
    blank_countdown = s.blank_countdown;
    for (int i = 0; i < PATH_COUNT; ++i) std::memcpy(PATH_SETTINGS[i].value, s.paths[i], PATH_SIZE);
    version_warning = s.version_warning;
}

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

std::string scratch_dir;
std::string file_name;
Settings start_up;

void remove_scratch() {
    unlink(file_name.c_str());
    rmdir(scratch_dir.c_str());
}

// Called for every input; a non-empty file_name marks the work as done. The snapshot comes last
// because start_up must hold the colors set just before it.
void set_up_once() {
    if (!file_name.empty()) return;
    struct stat st;
    // Writable arrays, because mkdtemp replaces the X's in place.
    char name[] = "/dev/shm/fuzzset.XXXXXX";
    char fallback[] = "/tmp/fuzzset.XXXXXX";
    const char* made = stat("/dev/shm", &st) == 0 ? mkdtemp(name) : nullptr;
    if (!made) made = mkdtemp(fallback);
    check(made != nullptr, "no scratch directory");
    scratch_dir = made;
    file_name = scratch_dir + "/t.inf";
    // Runs on a normal exit only: std::abort calls no exit handlers, so a failed check leaves the
    // directory behind.
    std::atexit(remove_scratch);
    std::strncpy(settings_name, file_name.c_str(), sizeof settings_name - 1);
    set_default_colors(3);
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;
    start_up = take_settings();
}

void write_file(const uint8_t* data, size_t size) {
    // O_TRUNC keeps the tail of a longer earlier input out of this one. An empty input gives an
    // empty file.
    const int fd = open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "can't write the input file");
    check(write(fd, data, size) == ssize_t(size), "short write of the input file");
    close(fd);
}

std::vector<uint8_t> read_file() {
    // One byte of extra room, so an over-long file comes back as CONFIG_RECORD_SIZE + 1 bytes and
    // fails the length check instead of being cut to fit.
    std::vector<uint8_t> bytes(CONFIG_RECORD_SIZE + 1);
    const int fd = open(file_name.c_str(), O_RDONLY);
    check(fd >= 0, "saved file missing");
    const ssize_t got = read(fd, bytes.data(), bytes.size());
    close(fd);
    check(got >= 0, "saved file unreadable");
    bytes.resize(size_t(got));
    return bytes;
}

void check_paths() {
    for (const PathSetting& path : PATH_SETTINGS) {
        // The search is bounded by PATH_SIZE; strlen below is reached only once a terminator has
        // been found.
        const void* end = std::memchr(path.value, 0, PATH_SIZE);
        check(end != nullptr, "path without a terminator");
        check(std::strlen(path.value) <= size_t(MAX_PATH_CHARS), "path over 63 characters");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    // Each input starts from the same globals, so a failure does not depend on the inputs before
    // it.
    put_settings(start_up);
    write_file(data, size);

    load_settings();
    check(version_warning >= 0 && version_warning <= 2, "version_warning out of range");
    check_paths();
    const Settings first = take_settings();

    check(save_settings() == 0, "save failed");
    const std::vector<uint8_t> saved = read_file();
    check(saved.size() >= size_t(OFF_STRINGS + PATH_COUNT + 1), "saved file too short");
    // Must precede the memcmp, which reads saved.size() bytes from the record.
    check(saved.size() <= size_t(CONFIG_RECORD_SIZE), "saved file longer than the record");
    check(std::memcmp(saved.data(), config_record->bytes, saved.size()) == 0,
          "saved bytes differ from the record");
    check(record_word(*config_record, OFF_VERSION) == CURRENT_VERSION, "version not written");

    // Without this, a setting the second load failed to set would still hold the first load's
    // value and compare equal.
    put_settings(start_up);
    load_settings();
    check(version_warning == 0, "a saved file is not current");
    check_paths();
    Settings second = take_settings();
    // The one field allowed to differ: the input may load with 1 or 2, while the saved file has
    // just been checked to give 0.
    second.version_warning = first.version_warning;
    check(second == first, "reloading the saved file changed the settings");

    check(save_settings() == 0, "second save failed");
    // Compares the file itself, so it also catches differences in bytes that Settings does not
    // hold.
    check(read_file() == saved, "saving the reloaded settings wrote other bytes");
    return 0;
}
