// The settings record in memory: its words and the ring schedule's days. Reading and
// writing the file is settings_file.cpp's; the paths' string area is path_packing.cpp's.
#include "settings/config_record.h"

#include <cstring>

ConfigRecord* config_record;

void reset_config_record_state() {
    delete config_record;
    config_record = nullptr;
}

uint16_t record_word(const ConfigRecord& record, int offset) {
    return uint16_t(record.bytes[offset] | record.bytes[offset + 1] << 8);
}

void set_record_word(ConfigRecord& record, int offset, uint16_t value) {
    record.bytes[offset] = uint8_t(value & 0xFF);
    record.bytes[offset + 1] = uint8_t(value >> 8);
}

// A day on disk: page plane (6 bytes), quiet plane (6 bytes), reserved word, alarm type.
DaySchedule get_day_schedule(const ConfigRecord& record, int day) {
    const int base = OFF_SCHEDULE + day * DAY_SCHEDULE_SIZE;
    DaySchedule schedule;
    std::memcpy(schedule.page_plane, record.bytes + base, 6);
    std::memcpy(schedule.quiet_plane, record.bytes + base + 6, 6);
    schedule.reserved_word = record_word(record, base + 12);
    schedule.alarm_type = record_word(record, base + 14);
    return schedule;
}

void set_day_schedule(ConfigRecord& record, int day, const DaySchedule& schedule) {
    const int base = OFF_SCHEDULE + day * DAY_SCHEDULE_SIZE;
    std::memcpy(record.bytes + base, schedule.page_plane, 6);
    std::memcpy(record.bytes + base + 6, schedule.quiet_plane, 6);
    set_record_word(record, base + 12, schedule.reserved_word);
    set_record_word(record, base + 14, schedule.alarm_type);
}

void reset_schedule(ConfigRecord& record) {
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        const int base = OFF_SCHEDULE + day * DAY_SCHEDULE_SIZE;
        std::memset(record.bytes + base, 0xFF, 12);
        set_record_word(record, base + 12, 6);
    }
}
