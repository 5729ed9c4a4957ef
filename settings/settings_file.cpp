// Loading and saving the settings file: the name, the versions, the copy between the record
// and the working variables. The safe write and the old layout have files of their own.
#include "settings/settings_file.h"

#include "settings/config_record.h"
#include "settings/old_settings.h"
#include "settings/path_packing.h"
#include "settings/safe_write.h"
#include "settings/working_vars.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char DEFAULT_SETTINGS_NAME[] = "tamrk.inf";
constexpr uint16_t FIRST_OLD_VERSION = 2600;
constexpr uint16_t LAST_OLD_VERSION = 3020;

// The color working variables and their record words; the one at 12 is neither loaded
// nor kept (it is always written as 0).
struct ColorSetting {
    uint16_t* value;
    int offset;
};
const ColorSetting COLOR_SETTINGS[] = {
    {&reserved_color_a, OFF_RESERVED_COLOR_A},
    {&border_color, OFF_BORDER_COLOR},
    {&reserved_color_b, OFF_RESERVED_COLOR_B},
    {&normal_color, OFF_NORMAL_COLOR},
    {&highlight_color, OFF_HIGHLIGHT_COLOR},
    {&bar_on_color, OFF_BAR_ON_COLOR},
    {&bar_off_color, OFF_BAR_OFF_COLOR},
    {&sysop_text_color, OFF_SYSOP_TEXT_COLOR},
    {&caller_text_color, OFF_CALLER_TEXT_COLOR},
    {&label_color, OFF_LABEL_COLOR},
    {&info_color, OFF_INFO_COLOR},
    {&mtasker_color, OFF_MTASKER_COLOR},
};

// All zero, the ring schedule reset.
void make_new_record(ConfigRecord& record) {
    std::memset(record.bytes, 0, sizeof record.bytes);
    reset_schedule(record);
}

ConfigRecord& the_record() {
    if (!config_record) {
        config_record = new ConfigRecord;
        make_new_record(*config_record);
    }
    return *config_record;
}

void build_settings_path() {
    std::memset(settings_path, 0, sizeof settings_path);
    const size_t length = strnlen(settings_name, sizeof settings_name - 1);
    if (length > 0)
        std::memcpy(settings_path, settings_name, length);
    else
        std::memcpy(settings_path, DEFAULT_SETTINGS_NAME, sizeof DEFAULT_SETTINGS_NAME);
}

// Up to size bytes from the start of the file; returns how many arrived.
size_t read_up_to(int fd, uint8_t* buffer, size_t size) {
    size_t count = 0;
    while (count < size) {
        const ssize_t got = read(fd, buffer + count, size - count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        count += size_t(got);
    }
    return count;
}

void copy_record_to_working_vars(const ConfigRecord& record) {
    for (const ColorSetting& color : COLOR_SETTINGS)
        *color.value = record_word(record, color.offset);
    poll_period = int16_t(record_word(record, OFF_POLL_PERIOD));
    blank_minutes = int16_t(record_word(record, OFF_BLANK_MINUTES));
    task_number = int16_t(record_word(record, OFF_TASK_NUMBER));
    // A wide product: a long blank time must not wrap into a short or negative one.
    blank_countdown = int32_t(blank_minutes) * 60;
    restore_paths(record);
    session_flags = record_word(record, OFF_SESSION_FLAGS);
}

void copy_working_vars_to_record(ConfigRecord& record) {
    set_record_word(record, OFF_VERSION, CURRENT_VERSION);
    for (const ColorSetting& color : COLOR_SETTINGS)
        set_record_word(record, color.offset, *color.value);
    set_record_word(record, OFF_RESERVED_COLOR_C, 0);
    set_record_word(record, OFF_SESSION_FLAGS, session_flags);
    set_record_word(record, OFF_POLL_PERIOD, uint16_t(poll_period));
    set_record_word(record, OFF_BLANK_MINUTES, uint16_t(blank_minutes));
    set_record_word(record, OFF_TASK_NUMBER, uint16_t(task_number));
}

} // namespace

void load_settings() {
    ConfigRecord& record = the_record();
    make_new_record(record);
    build_settings_path();
    version_warning = 0;

    // Not blocking, so that a pipe of that name can't hold the start-up; only a plain file
    // can be read as the settings file (a directory or a device counts as not openable).
    const int fd = open(settings_path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    // One read serves both layouts: the older one is the first 745 of the same bytes,
    // zero past the end of a short file.
    uint8_t image[CONFIG_RECORD_SIZE] = {};
    const size_t count = read_up_to(fd, image, sizeof image);
    close(fd);
    // Past the end of a short file the record keeps its new-record bytes.
    std::memcpy(record.bytes, image, count);

    const uint16_t version = record_word(record, OFF_VERSION);
    if (version < FIRST_OLD_VERSION) {
        version_warning = 1;
        make_new_record(record);
        return;
    }
    if (version <= LAST_OLD_VERSION) {
        version_warning = 2;
        static_assert(OLD_CONFIG_RECORD_SIZE <= CONFIG_RECORD_SIZE);
        OldConfigRecord old;
        std::memcpy(old.bytes, image, sizeof old.bytes);
        convert_old_settings(&record, &old);
    }
    copy_record_to_working_vars(record);
}

int save_settings() {
    ConfigRecord& record = the_record();
    if (settings_path[0] == 0) build_settings_path();

    copy_working_vars_to_record(record);
    const int n = pack_paths(record);
    // The fixed part, the packed strings and one byte more: the record's byte just past
    // the strings, whatever it holds.
    const size_t size = size_t(OFF_STRINGS + n + 1);
    return write_file_safely(settings_path, record.bytes, size) == 0 ? 0 : -1;
}
