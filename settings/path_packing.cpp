// The eight paths between the working variables and the record's string area. Where the
// paths are edited is the files menu's concern.
#include "settings/path_packing.h"

#include "settings/working_vars.h"

#include <cstring>

const PathSetting PATH_SETTINGS[PATH_COUNT] = {
    {capture_path, OFF_CAPTURE_OFFSET}, {abort_path, OFF_ABORT_OFFSET},
    {prm_path, OFF_PRM_OFFSET},         {lastus_path, OFF_LASTUS_OFFSET},
    {status_dir, OFF_STATUS_OFFSET},    {opus_dir, OFF_OPUS_OFFSET},
    {block_path, OFF_BLOCK_OFFSET},     {help_path, OFF_HELP_OFFSET},
};

void restore_paths(const ConfigRecord& record) {
    for (const PathSetting& path : PATH_SETTINGS) {
        const int offset = record_word(record, path.offset_field);
        // The capture path always lies at offset 0, so only the others treat 0 as unset.
        if (offset == 0 && path.offset_field != OFF_CAPTURE_OFFSET) continue;
        if (offset >= STRING_AREA_SIZE) continue;

        const uint8_t* start = record.bytes + OFF_STRINGS + offset;
        const int room = CONFIG_RECORD_SIZE - (OFF_STRINGS + offset);
        int length = 0;
        while (length < room && length < MAX_PATH_CHARS && start[length] != 0) ++length;
        if (length == 0) continue; // saved empty: the default stays

        std::memset(path.value, 0, PATH_SIZE);
        std::memcpy(path.value, start, size_t(length));
    }
}

int pack_paths(ConfigRecord& record) {
    int n = 0;
    for (const PathSetting& path : PATH_SETTINGS) {
        const int length = int(strnlen(path.value, MAX_PATH_CHARS));
        set_record_word(record, path.offset_field, uint16_t(n));
        std::memcpy(record.bytes + OFF_STRINGS + n, path.value, size_t(length));
        record.bytes[OFF_STRINGS + n + length] = 0;
        n += length + 1;
    }
    return n;
}
