#include "settings/working_vars.h"

// The colors get their defaults from the display set-up before loading; the rest start
// here with the defaults of a new settings file.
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
int16_t poll_period = 5;
int16_t blank_minutes;
int16_t task_number;
int32_t blank_countdown;

char prm_path[PATH_SIZE] = "Bbs.Prm";
char lastus_path[PATH_SIZE] = "$SLastus$N.Dat";
char abort_path[PATH_SIZE] = "Tamrk.Abt";
char capture_path[PATH_SIZE] = "Tamrk.Cpt";
char block_path[PATH_SIZE] = "Tamrk.Blk";
char help_path[PATH_SIZE] = "Tamrk.Hlp";
char status_dir[PATH_SIZE];
char opus_dir[PATH_SIZE];

char settings_name[SETTINGS_NAME_SIZE];
char settings_path[SETTINGS_NAME_SIZE];
int version_warning;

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
