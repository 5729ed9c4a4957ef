// TAMRK.INF as it lies on disk and in memory: an 843-byte image of 16-bit little-endian
// words, a seven-day ring schedule and a packed string area.
#pragma once
#include <cstdint>

constexpr int CONFIG_RECORD_SIZE = 843;
constexpr uint16_t CURRENT_VERSION = 3032;

// Byte offsets of the fields.
constexpr int OFF_VERSION = 0;
constexpr int OFF_RESERVED_COLOR_A = 2;
constexpr int OFF_BORDER_COLOR = 4;
constexpr int OFF_RESERVED_COLOR_B = 6;
constexpr int OFF_NORMAL_COLOR = 8;
constexpr int OFF_HIGHLIGHT_COLOR = 10;
constexpr int OFF_RESERVED_COLOR_C = 12;
constexpr int OFF_BAR_ON_COLOR = 14;
constexpr int OFF_BAR_OFF_COLOR = 16;
constexpr int OFF_SYSOP_TEXT_COLOR = 18;
constexpr int OFF_CALLER_TEXT_COLOR = 20;
constexpr int OFF_LABEL_COLOR = 22;
constexpr int OFF_INFO_COLOR = 24;
constexpr int OFF_MTASKER_COLOR = 26;
constexpr int OFF_SESSION_FLAGS = 130;
constexpr int OFF_SCHEDULE = 132;
constexpr int OFF_POLL_PERIOD = 244;
constexpr int OFF_BLANK_MINUTES = 246;
constexpr int OFF_TASK_NUMBER = 248;
constexpr int OFF_HELP_OFFSET = 314;
constexpr int OFF_BLOCK_OFFSET = 316;
constexpr int OFF_OPUS_OFFSET = 318;
constexpr int OFF_STATUS_OFFSET = 320;
constexpr int OFF_PRM_OFFSET = 322;
constexpr int OFF_LASTUS_OFFSET = 324;
constexpr int OFF_CAPTURE_OFFSET = 326;
constexpr int OFF_ABORT_OFFSET = 328;
constexpr int OFF_STRINGS = 330;
constexpr int STRING_AREA_SIZE = 513;

constexpr int DAYS_PER_WEEK = 7;
constexpr int DAY_SCHEDULE_SIZE = 16;
constexpr int HALF_HOURS_PER_DAY = 48;

struct ConfigRecord {
    uint8_t bytes[CONFIG_RECORD_SIZE];
};

// One day of the ring schedule; on disk 16 bytes at OFF_SCHEDULE + day * 16.
struct DaySchedule {
    uint8_t page_plane[6];  // bit k: callers may page in half hour k
    uint8_t quiet_plane[6]; // bit k: the half hour's quiet-page bit
    uint16_t reserved_word;
    uint16_t alarm_type; // 0 Bells, 1 Phone, 2 Flynt, 3 Dive
};

// The record of the run, allocated by load_settings.
extern ConfigRecord* config_record;
// Frees the record: none loaded, as at start-up.
void reset_config_record_state();

uint16_t record_word(const ConfigRecord& record, int offset);
void set_record_word(ConfigRecord& record, int offset, uint16_t value);

DaySchedule get_day_schedule(const ConfigRecord& record, int day);
void set_day_schedule(ConfigRecord& record, int day, const DaySchedule& schedule);

// Every day: both planes all ones, reserved_word 6, alarm_type left as it is.
void reset_schedule(ConfigRecord& record);
