// Conversion of a record in the older layout into the current one, word by word. Telling
// the layouts apart is left to settings_file.cpp.
#include "settings/old_settings.h"

#include "settings/path_packing.h"

#include <cstring>

namespace {

uint16_t old_word(const OldConfigRecord& old, int offset) {
    return uint16_t(old.bytes[offset] | old.bytes[offset + 1] << 8);
}

// The color words that both layouts hold at the same offsets (not the one at 12).
constexpr int SHARED_COLOR_OFFSETS[] = {2, 4, 6, 8, 10, 14, 16, 18, 20, 22, 24, 26};

} // namespace

void convert_old_settings(ConfigRecord* record, const OldConfigRecord* old) {
    std::memset(record->bytes, 0, sizeof record->bytes);

    for (int offset : SHARED_COLOR_OFFSETS)
        set_record_word(*record, offset, old_word(*old, offset));
    set_record_word(*record, OFF_POLL_PERIOD, old_word(*old, OLD_OFF_POLL_PERIOD));
    set_record_word(*record, OFF_BLANK_MINUTES, old_word(*old, OLD_OFF_BLANK_MINUTES));
    set_record_word(*record, OFF_TASK_NUMBER, old_word(*old, OLD_OFF_TASK_NUMBER));
    set_record_word(*record, OFF_SESSION_FLAGS, old_word(*old, OFF_SESSION_FLAGS));

    // Offsets count from the start of either string area, so they carry over unchanged and
    // each string goes to the same offset of the new area. Both areas are 513 bytes, so a
    // string that runs to the end of the old buffer unterminated still fits; an offset
    // beyond the area is kept (the loader then leaves that path at its default) but
    // nothing is copied for it.
    for (const PathSetting& path : PATH_SETTINGS) {
        const int offset = old_word(*old, path.offset_field - OLD_LAYOUT_SHIFT);
        set_record_word(*record, path.offset_field, uint16_t(offset));
        if (offset >= STRING_AREA_SIZE) continue;
        const uint8_t* from = old->bytes + OLD_OFF_STRINGS + offset;
        const int room = OLD_CONFIG_RECORD_SIZE - (OLD_OFF_STRINGS + offset);
        int length = 0;
        while (length < room && from[length] != 0) ++length;
        std::memcpy(record->bytes + OFF_STRINGS + offset, from, size_t(length));
    }

    reset_schedule(*record);
}
