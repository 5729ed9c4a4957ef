// The settings of a new file on a color display, and loading one file by name.
#include "settings/new_settings.h"

#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"

#include <cstring>

namespace {

// Any text mode but the monochrome one gets the color set.
constexpr int COLOR_TEXT_MODE = 3;

} // namespace

void start_new_settings() {
    // The working variables of a new file, the editor's colors for a color screen, and the
    // chat text defaults copied in as the shell does before loading.
    reset_working_vars_state();
    set_default_colors(COLOR_TEXT_MODE);
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;

    if (!config_record) config_record = new ConfigRecord;
    std::memset(config_record->bytes, 0, sizeof config_record->bytes);
    reset_schedule(*config_record);
}

bool load_settings_from(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= size_t(SETTINGS_NAME_SIZE)) return false;
    start_new_settings();
    std::memcpy(settings_name, path, length + 1);
    load_settings();
    return true;
}
