// Merging the settings of this program with a file another program changed meanwhile:
// each side is decoded by the loader itself into field values, then merged per field.
#include "settings/record_merge.h"

#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"

namespace {

FieldValues before_load;
bool before_load_known = false;

} // namespace

void reset_record_merge_state() {
    before_load.clear();
    before_load_known = false;
}

void remember_values_before_load() {
    before_load = read_all_fields();
    before_load_known = true;
}

FieldValues values_of_disk_state(const DiskState& state) {
    // The settings as they stand, put back afterwards whatever the bytes held.
    const FieldValues ours = read_all_fields();
    const ConfigRecord record = *config_record;
    const int warning = version_warning;
    const int32_t countdown = blank_countdown;

    if (before_load_known) store_all_fields(before_load);
    take_settings_bytes(state.presence == DiskState::read ? &state.bytes : nullptr);
    FieldValues values = read_all_fields();

    *config_record = record;
    store_all_fields(ours);
    version_warning = warning;
    blank_countdown = countdown;
    return values;
}

FieldMerge merge_fields(const FieldValues& base, const FieldValues& theirs,
                        const FieldValues& ours) {
    FieldMerge merge;
    merge.merged = ours;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        if (!FIELDS[i].key) continue;
        const size_t k = size_t(i);
        if (theirs[k] == base[k]) continue;
        merge.changed_there.push_back(i);
        if (ours[k] == base[k])
            merge.merged[k] = theirs[k];
        else if (ours[k] != theirs[k] && FIELDS[i].kind != FIELD_AFTER_PATHS)
            merge.conflicts.push_back(i);
    }
    return merge;
}
