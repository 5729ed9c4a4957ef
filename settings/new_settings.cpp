// The settings of a new file on a color display, and loading one file by name.
#include "settings/new_settings.h"

#include "settings/config_record.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"

#include <cstring>

namespace {

// Any text mode but the monochrome one gets the color set.
constexpr int COLOR_TEXT_MODE = 3;

// The working variables as the program starts, which are the defaults of a new file.
// They are constant-initialised, so this copy, made during dynamic initialisation,
// sees them before any code can change them.
struct StartValues {
    uint16_t session_flags = ::session_flags;
    int16_t poll_period = ::poll_period;
    int16_t blank_minutes = ::blank_minutes;
    int16_t task_number = ::task_number;
    char paths[PATH_COUNT][PATH_SIZE] = {};
    StartValues() {
        for (int i = 0; i < PATH_COUNT; ++i)
            std::memcpy(paths[i], PATH_SETTINGS[i].value, PATH_SIZE);
    }
};
const StartValues START_VALUES;

} // namespace

void start_new_settings() {
    // The editor's defaults for a color screen, with the chat text defaults copied in as
    // the shell does before loading.
    set_default_colors(COLOR_TEXT_MODE);
    reserved_color_c = 0;
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;

    session_flags = START_VALUES.session_flags;
    poll_period = START_VALUES.poll_period;
    blank_minutes = START_VALUES.blank_minutes;
    task_number = START_VALUES.task_number;
    blank_countdown = 0;
    for (int i = 0; i < PATH_COUNT; ++i)
        std::memcpy(PATH_SETTINGS[i].value, START_VALUES.paths[i], PATH_SIZE);
    version_warning = 0;

    if (!config_record) config_record = new ConfigRecord;
    std::memset(config_record->bytes, 0, sizeof config_record->bytes);
    reset_schedule(*config_record);
}

bool load_settings_from(const char* path) {
    if (std::strlen(path) >= size_t(SETTINGS_NAME_SIZE)) return false;
    start_new_settings();
    std::memset(settings_name, 0, sizeof settings_name);
    std::memcpy(settings_name, path, std::strlen(path));
    load_settings();
    return true;
}
