// Loading and saving the settings file: the name, the versions, the copy between the record
// and the working variables. The safe write and the old layout have files of their own.
#include "settings/settings_file.h"

#include "safekeeping/safe_write.h"
#include "settings/compare_and_swap.h"
#include "settings/config_record.h"
#include "settings/old_settings.h"
#include "settings/path_packing.h"
#include "settings/working_vars.h"

#include <algorithm>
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

NameLookup settings_name_lookup() {
    return settings_name[0] == 0 ? NameLookup::or_case_variant : NameLookup::exact;
}

void build_settings_path() {
    std::memset(settings_path, 0, sizeof settings_path);
    const size_t length = strnlen(settings_name, sizeof settings_name - 1);
    if (length > 0)
        std::memcpy(settings_path, settings_name, length);
    else
        std::memcpy(settings_path, DEFAULT_SETTINGS_NAME, sizeof DEFAULT_SETTINGS_NAME);
}

// Up to limit bytes from the start of the file into bytes, and whether there was more.
// The room starts at the size the file had (one byte more, to see it go on) and grows
// only when the file has grown, so that a settings file of a few hundred bytes is not
// read into 64 KiB zero-filled first: a process that reads one key pays for every page.
// Returns false with errno when a read fails.
bool read_file(int fd, std::vector<uint8_t>& bytes, size_t limit, size_t size_hint,
               bool& complete) {
    bytes.resize((size_hint < limit ? size_hint : limit) + 1);
    size_t count = 0;
    for (;;) {
        if (count == bytes.size()) {
            if (bytes.size() > limit) break;
            bytes.resize(bytes.size() * 2 < limit + 1 ? bytes.size() * 2 : limit + 1);
        }
        const ssize_t got = read(fd, bytes.data() + count, bytes.size() - count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        count += size_t(got);
    }
    complete = count <= limit;
    bytes.resize(complete ? count : limit);
    return true;
}

// Opens and reads the resolved file into loaded_settings. Only a regular file is opened,
// without following a link and without waiting, so that a pipe or a device under the
// name is never read.
LoadOutcome read_settings_file(LoadedSettings& loaded) {
    const SettingsLocation& where = loaded.location;
    struct stat seen {};
    if (fstatat(where.dir_fd, where.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        load_error = errno;
        return errno == ENOENT ? LoadOutcome::no_file : LoadOutcome::unreadable;
    }
    if (!S_ISREG(seen.st_mode)) return LoadOutcome::not_regular;
    // What was at the name, read or not: a save writes in place only through this file.
    loaded.dev = seen.st_dev;
    loaded.ino = seen.st_ino;
    loaded.identity_known = true;
    const int fd = openat(where.dir_fd, where.name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        load_error = errno;
        return LoadOutcome::unreadable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        load_error = errno;
        close(fd);
        return LoadOutcome::not_regular;
    }
    const bool read_ok = read_file(fd, loaded.bytes, LOADED_BYTES_LIMIT, size_t(info.st_size),
                                   loaded.bytes_complete);
    load_error = read_ok ? 0 : errno;
    close(fd);
    if (!read_ok) {
        loaded.bytes.clear();
        return LoadOutcome::unreadable;
    }
    loaded.file_found = true;
    loaded.dev = info.st_dev;
    loaded.ino = info.st_ino;
    return loaded.bytes.size() > CONFIG_RECORD_SIZE ? LoadOutcome::too_long : LoadOutcome::loaded;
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

// The working variables into the record, the paths packed. Returns the size a save
// writes: the fixed part, the packed strings and one byte more, the record's byte just
// past the strings, whatever it holds.
size_t fill_record_for_save(ConfigRecord& record) {
    copy_working_vars_to_record(record);
    const int n = pack_paths(record);
    return size_t(OFF_STRINGS + n + 1);
}

} // namespace

LoadedSettings loaded_settings;

void reset_settings_file_state() {
    release_settings_location(loaded_settings.location);
    loaded_settings = LoadedSettings{};
}

void load_settings() {
    ConfigRecord& record = the_record();
    make_new_record(record);
    build_settings_path();
    version_warning = 0;
    load_error = 0;

    note_settings_load();
    LoadedSettings& loaded = loaded_settings;
    release_settings_location(loaded.location);
    loaded = LoadedSettings{};
    loaded.resolved = true;
    if (!resolve_settings_location(settings_path, loaded.location, settings_name_lookup())) {
        load_error = loaded.location.error;
        // A directory that isn't there holds no file: as for a missing file, the defaults
        // and no warning (the save then says why it can't write).
        const bool nothing_there = load_error == ENOENT || load_error == ENOTDIR;
        load_outcome = loaded.location.unsafe_link ? LoadOutcome::unsafe_link
                       : loaded.location.ambiguous ? LoadOutcome::ambiguous
                       : nothing_there             ? LoadOutcome::no_file
                                                   : LoadOutcome::no_directory;
        return;
    }
    // The default name found in another case: the file is shown and saved by its own name.
    const std::string& found_as = loaded.location.found_as;
    if (!found_as.empty() && found_as.size() < sizeof settings_path) {
        std::memset(settings_path, 0, sizeof settings_path);
        std::memcpy(settings_path, found_as.data(), found_as.size());
    }
    load_outcome = read_settings_file(loaded);
    if (!loaded.file_found) return;
    take_settings_bytes(&loaded.bytes);
    if (version_warning == 0 && record_word(record, OFF_VERSION) > CURRENT_VERSION &&
        load_outcome == LoadOutcome::loaded)
        load_outcome = LoadOutcome::too_new;
}

void take_settings_bytes(const std::vector<uint8_t>* bytes) {
    ConfigRecord& record = the_record();
    make_new_record(record);
    version_warning = 0;
    if (!bytes) return;

    // One read serves both layouts: the older one is the first 745 of the same bytes,
    // zero past the end of a short file.
    uint8_t image[CONFIG_RECORD_SIZE] = {};
    const size_t count = std::min(bytes->size(), sizeof image);
    std::memcpy(image, bytes->data(), count);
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
    if (!loaded_settings.resolved) {
        // Nothing was loaded: the name is resolved now, by the same rules.
        if (settings_path[0] == 0) build_settings_path();
        loaded_settings.resolved = true;
        resolve_settings_location(settings_path, loaded_settings.location, settings_name_lookup());
    }
    const SettingsLocation& where = loaded_settings.location;
    if (where.unsafe_link) {
        save_failure = SaveFailure::unsafe_link;
        save_error = errno = EPERM;
        return -1;
    }
    if (where.dir_fd < 0) {
        save_failure = SaveFailure::system_error;
        save_error = errno = where.error;
        return -1;
    }

    const size_t size = fill_record_for_save(record);
    const FileIdentity loaded_file = {loaded_settings.identity_known, loaded_settings.dev,
                                      loaded_settings.ino};
    save_failure = write_file_safely(where.dir_fd, where.dir_path_only, where.name, record.bytes,
                                     size, &loaded_file);
    save_error = errno;
    const bool written =
        save_failure == SaveFailure::none || save_failure == SaveFailure::not_durable;
    if (!written) errno = save_error;
    return written ? 0 : -1;
}

std::vector<uint8_t> settings_save_image() {
    ConfigRecord record = the_record();
    const size_t size = fill_record_for_save(record);
    return std::vector<uint8_t>(record.bytes, record.bytes + size);
}
