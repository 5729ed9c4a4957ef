// The working variables: the settings as the editors change them between loading and
// saving. load_settings fills them from the record, save_settings copies them back.
#pragma once
#include <climits>
#include <cstdint>

constexpr int PATH_SIZE = 64; // 63 characters and the terminator
// The settings file name may be as long as the system allows a path to be.
constexpr int SETTINGS_NAME_SIZE = PATH_MAX;

extern uint16_t reserved_color_a;
extern uint16_t border_color;
extern uint16_t reserved_color_b;
extern uint16_t normal_color;
extern uint16_t highlight_color;
extern uint16_t reserved_color_c;
extern uint16_t bar_on_color;
extern uint16_t bar_off_color;
extern uint16_t sysop_text_color;
extern uint16_t caller_text_color;
extern uint16_t label_color;
extern uint16_t info_color;
extern uint16_t mtasker_color;
// Chat text defaults, chosen with the other colors; the shell copies them before loading.
extern uint16_t default_sysop_text_color;
extern uint16_t default_caller_text_color;
// The colors' defaults for the screen: text mode 7 chooses the monochrome set, any other
// mode the color set.
constexpr int TEXT_MODE_MONO = 7;
void set_default_colors(int mode);

extern uint16_t session_flags;
extern int16_t poll_period;
extern int16_t blank_minutes;
extern int16_t task_number;
// Seconds of keyboard idleness left before the screen blanks.
extern int32_t blank_countdown;

extern char prm_path[PATH_SIZE];
extern char lastus_path[PATH_SIZE];
extern char abort_path[PATH_SIZE];
extern char capture_path[PATH_SIZE];
extern char block_path[PATH_SIZE];
extern char help_path[PATH_SIZE];
extern char status_dir[PATH_SIZE];
extern char opus_dir[PATH_SIZE];

// The settings file name given on the command line (empty: the default name).
extern char settings_name[SETTINGS_NAME_SIZE];
// The file being edited, fixed by load_settings.
extern char settings_path[SETTINGS_NAME_SIZE];
// 0, or 1 for a refused old file, 2 for a converted one.
extern int version_warning;

// Every working variable and file name back to its start-up value (colors 0 until the
// display set-up chooses them).
void reset_working_vars_state();
