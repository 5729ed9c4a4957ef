// The working variables and their start-up values. Loading and saving fill and read them
// (settings_file.cpp); the editors change them.
#include "settings/working_vars.h"

#include <cstring>
#include <initializer_list>

// The colors get their defaults from the display set-up before loading; the rest start
// with the defaults of a new settings file, which reset_working_vars_state writes (it runs
// once as the program starts, below, and again whenever a test or the fuzz target asks).
uint16_t reserved_color_a;
uint16_t border_color;
uint16_t reserved_color_b;
uint16_t normal_color;
uint16_t highlight_color;
uint16_t reserved_color_c;
uint16_t bar_on_color;
uint16_t bar_off_color;
uint16_t sysop_text_color;
uint16_t caller_text_color;
uint16_t label_color;
uint16_t info_color;
uint16_t mtasker_color;
uint16_t default_sysop_text_color;
uint16_t default_caller_text_color;

uint16_t session_flags;
int16_t blank_minutes;
int16_t task_number;
int32_t blank_countdown;

int16_t poll_period;
char prm_path[PATH_SIZE];
char lastus_path[PATH_SIZE];
char abort_path[PATH_SIZE];
char capture_path[PATH_SIZE];
char block_path[PATH_SIZE];
char help_path[PATH_SIZE];
char status_dir[PATH_SIZE];
char opus_dir[PATH_SIZE];

char settings_name[SETTINGS_NAME_SIZE];
char settings_path[SETTINGS_NAME_SIZE];
int version_warning;

namespace {
void set_path(char (&path)[PATH_SIZE], const char* start) {
    std::memset(path, 0, PATH_SIZE);
    std::strcpy(path, start);
}
} // namespace

void reset_working_vars_state() {
    for (uint16_t* color : {&reserved_color_a, &border_color, &reserved_color_b, &normal_color,
                            &highlight_color, &reserved_color_c, &bar_on_color, &bar_off_color,
                            &sysop_text_color, &caller_text_color, &label_color, &info_color,
                            &mtasker_color, &default_sysop_text_color, &default_caller_text_color})
        *color = 0;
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
    std::memset(settings_name, 0, sizeof settings_name);
    std::memset(settings_path, 0, sizeof settings_path);
    version_warning = 0;
}

namespace {
[[maybe_unused]] const bool started = (reset_working_vars_state(), true);
} // namespace

void set_default_colors(int mode) {
    if (mode == TEXT_MODE_MONO) {
        bar_on_color = 0x70;
        bar_off_color = 0x70;
        highlight_color = 0x0F;
        normal_color = 0x07;
        reserved_color_a = 0x00;
        border_color = 0x07;
        reserved_color_b = 0x07;
        label_color = 0x70;
        info_color = 0x70;
        mtasker_color = 0x70;
        default_sysop_text_color = 0x0F;
        default_caller_text_color = 0x0F;
    } else {
        bar_on_color = 0x0F;
        bar_off_color = 0x07;
        highlight_color = 0x3F;
        normal_color = 0x30;
        reserved_color_a = 0x03;
        border_color = 0x30;
        reserved_color_b = 0x30;
        label_color = 0x6E;
        info_color = 0x6F;
        mtasker_color = 0x6A;
        default_sysop_text_color = 0x1F;
        default_caller_text_color = 0x1B;
    }
}
