#include "settings/new_settings.h"

#include "settings/config_record.h"
#include "settings/field_table.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"

#include <cstring>

namespace {

void set_path(char* setting, const char* value) {
    std::memset(setting, 0, PATH_SIZE);
    std::strncpy(setting, value, PATH_SIZE - 1);
}

} // namespace

void start_new_settings() {
    // The editor's defaults for a color screen (set_default_colors in the display set-up),
    // with the chat text defaults copied in as the shell does before loading.
    bar_on_color = 0x0F;
    bar_off_color = 0x07;
    highlight_color = 0x3F;
    normal_color = 0x30;
    reserved_color_a = 0x03;
    border_color = 0x30;
    reserved_color_b = 0x30;
    reserved_color_c = 0;
    label_color = 0x6E;
    info_color = 0x6F;
    mtasker_color = 0x6A;
    default_sysop_text_color = 0x1F;
    default_caller_text_color = 0x1B;
    sysop_text_color = default_sysop_text_color;
    caller_text_color = default_caller_text_color;

    session_flags = 0;
    poll_period = 5;
    blank_minutes = 0;
    task_number = 0;
    blank_countdown = 0;
    set_path(prm_path, "Bbs.Prm");
    set_path(lastus_path, "$SLastus$N.Dat");
    set_path(abort_path, "Tamrk.Abt");
    set_path(capture_path, "Tamrk.Cpt");
    set_path(block_path, "Tamrk.Blk");
    set_path(help_path, "Tamrk.Hlp");
    set_path(status_dir, "");
    set_path(opus_dir, "");
    version_warning = 0;

    if (!config_record) config_record = new ConfigRecord;
    std::memset(config_record->bytes, 0, sizeof config_record->bytes);
    reset_schedule(*config_record);
}

bool load_settings_from(const char* path) {
    if (std::strlen(path) >= PATH_SIZE) return false;
    start_new_settings();
    set_path(settings_name, path);
    load_settings();
    return true;
}

std::vector<uint8_t> settings_image() {
    if (!config_record) start_new_settings();
    // What save_settings does to the record, on a copy.
    ConfigRecord record = *config_record;
    set_record_word(record, OFF_VERSION, CURRENT_VERSION);
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == FIELD_COLOR)
            set_record_word(record, FIELDS[i].offset,
                            *static_cast<const uint16_t*>(FIELDS[i].variable));
    set_record_word(record, OFF_RESERVED_COLOR_C, 0);
    set_record_word(record, OFF_SESSION_FLAGS, session_flags);
    set_record_word(record, OFF_POLL_PERIOD, uint16_t(poll_period));
    set_record_word(record, OFF_BLANK_MINUTES, uint16_t(blank_minutes));
    set_record_word(record, OFF_TASK_NUMBER, uint16_t(task_number));
    const int n = pack_paths(record);
    return std::vector<uint8_t>(record.bytes, record.bytes + OFF_STRINGS + n + 1);
}
