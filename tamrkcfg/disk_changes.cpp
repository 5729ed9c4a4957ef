// The writers' lock and the compare in tamrkcfg: every command that writes holds the lock
// from before it reads the file until its write is done, except edit, which can't hold it
// while a person edits and so compares (and merges) at the end instead.
#include "tamrkcfg/disk_changes.h"

#include "safekeeping/settings_location.h"
#include "safekeeping/shown_text.h"
#include "settings/file_status.h"
#include "settings/record_merge.h"
#include "settings/settings_file.h"
#include "tamrkcfg/tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

SaveLock command_lock;
void (*before_compare_hook)() = nullptr;

namespace {

bool take(int dir_fd, const std::string& name, int& status) {
    if (!settings_use_save_lock || dir_fd < 0) return true;
    switch (take_save_lock(dir_fd, name, command_lock)) {
    case LockOutcome::taken:
    case LockOutcome::unavailable: // a lock this user can't make or open: compare only
        return true;
    case LockOutcome::busy:
        status = trouble(settings_file_name, save_failure_reason(SaveFailure::lock_busy, 0));
        return false;
    case LockOutcome::refused:
        // The refusal names the lock file, a name from outside.
        status = trouble(settings_file_name, "not written: " + shown_text(save_failure_reason(
                                                                   SaveFailure::lock_refused, 0)));
        return false;
    }
    return true;
}

// The keys the other program changed, from what was read to what is there now.
std::vector<int> changed_keys(const DiskState& now) {
    const FieldValues base = values_of_disk_state(expected_disk_state());
    const FieldValues theirs = values_of_disk_state(now);
    std::vector<int> changed;
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].key && base[size_t(i)] != theirs[size_t(i)]) changed.push_back(i);
    return changed;
}

int report_change(const DiskState& now, const char* what, const std::vector<int>& keys) {
    std::string text = std::string("changed on disk meanwhile; nothing written");
    if (now.presence == DiskState::missing) text += " (the file is gone)";
    if (!keys.empty()) text += std::string(" (") + what + ": " + key_list(keys) + ")";
    trouble(settings_file_name, text);
    return EXIT_CHANGED;
}

} // namespace

void announce_lock_waits() {
    save_lock_notice_ms = LOCK_NOTICE_MS;
    save_lock_wait_notice = [](const std::string&, bool waiting) {
        if (waiting)
            std::fprintf(stderr, "tamrkcfg: %s: waiting for another program that is writing it\n",
                         shown_text(settings_file_name).c_str());
    };
}

std::string key_list(const std::vector<int>& fields) {
    std::string list;
    for (int i : fields) list += (list.empty() ? "" : ", ") + std::string(FIELDS[i].key);
    return list;
}

bool lock_for_update(int& status) {
    if (std::strcmp(settings_file_name, "-") == 0) return true;
    SettingsLocation where;
    if (!resolve_settings_location(settings_file_name, where, settings_file_lookup())) return true;
    const bool taken = take(where.dir_fd, where.name, status);
    release_settings_location(where);
    return taken;
}

bool lock_loaded_directory(int& status) {
    return take(loaded_settings.location.dir_fd, loaded_settings.location.name, status);
}

int write_under_lock() {
    DiskState now;
    if (before_compare_hook) before_compare_hook();
    switch (save_unless_changed_locked(command_lock, now)) {
    case SwapResult::written:
        return 0;
    case SwapResult::failed:
        return -1;
    case SwapResult::changed:
        break;
    }
    return report_change(now, "changed keys", changed_keys(now));
}

int settle_change_for_edit(bool force) {
    const DiskState now = look_at_disk();
    if (same_disk_state(now, expected_disk_state())) return 0;
    const FieldValues base = values_of_disk_state(expected_disk_state());
    const FieldValues theirs = values_of_disk_state(now);
    const FieldMerge merge = merge_fields(base, theirs, read_all_fields());
    if (!force && (now.presence != DiskState::read || !merge.conflicts.empty()))
        return report_change(now, "changed both here and there", merge.conflicts);
    if (!force) {
        store_all_fields(merge.merged);
        if (!merge.changed_there.empty())
            std::fprintf(stderr, "tamrkcfg: %s: changed on disk meanwhile; merged: %s\n",
                         shown_text(settings_file_name).c_str(),
                         key_list(merge.changed_there).c_str());
    }
    accept_disk_state(now);
    return 0;
}
