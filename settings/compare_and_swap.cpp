// The compare before the save: the file is read again under the writers' lock and
// compared byte for byte with what the settings came from, and where the settings name
// leads is compared with where it led at load.
#include "settings/compare_and_swap.h"

#include "safekeeping/settings_location.h"
#include "settings/file_status.h"
#include "settings/record_merge.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"

#include <cerrno>

void (*settings_before_swap_hook)() = nullptr;
bool settings_use_save_lock = true;

namespace {

// What accept_disk_state took in since the last load.
DiskState accepted;
bool have_accepted = false;
// The settings name as the last load resolved it; the working variables' copy may be
// cleared meanwhile (a program that computes defaults after loading).
std::string loaded_name;

DiskState state_at_load() {
    const LoadedSettings& loaded = loaded_settings;
    DiskState state;
    if (loaded.file_found) {
        state.presence = DiskState::read;
        state.bytes = loaded.bytes;
        state.bytes_complete = loaded.bytes_complete;
    } else if (load_outcome == LoadOutcome::unreadable) {
        state.presence = DiskState::unreadable;
    }
    set_disk_place(state, loaded.location.dir_fd, loaded.location.name);
    return state;
}

} // namespace

void reset_compare_and_swap_state() {
    settings_before_swap_hook = nullptr;
    settings_use_save_lock = true;
    accepted = DiskState{};
    have_accepted = false;
    loaded_name.clear();
}

void note_settings_load() {
    have_accepted = false;
    loaded_name = settings_path;
    remember_values_before_load();
}

DiskState expected_disk_state() {
    return have_accepted ? accepted : state_at_load();
}

DiskState look_at_disk() {
    DiskState now;
    const SettingsLocation& where = loaded_settings.location;
    if (where.dir_fd >= 0) read_disk_state(where.dir_fd, where.name, LOADED_BYTES_LIMIT, now);
    // Where the name leads now, by the same rules as at load.
    SettingsLocation current;
    if (resolve_settings_location(loaded_name.c_str(), current, where.lookup))
        set_disk_place(now, current.dir_fd, current.name);
    release_settings_location(current);
    return now;
}

void accept_disk_state(const DiskState& now) {
    accepted = now;
    have_accepted = true;
}

SwapResult save_unless_changed_locked(const SaveLock& lock, DiskState& now) {
    const int dir_fd = loaded_settings.location.dir_fd;
    now = look_at_disk();
    // A new file under the default name is not made beside one that differs from it only
    // in case, made meanwhile: the add-on would then find two.
    const SettingsLocation& where = loaded_settings.location;
    if (where.lookup == NameLookup::or_case_variant && where.dir_fd >= 0 &&
        !loaded_settings.file_found && now.presence == DiskState::missing &&
        !case_variants_of(where.dir_fd, where.name).empty()) {
        save_failure = SaveFailure::case_variant;
        save_error = errno = EEXIST;
        return SwapResult::failed;
    }
    // What is no regular file any more is no file to merge with: the save refuses it and
    // says why.
    if (loaded_settings.resolved && now.presence != DiskState::not_regular) {
        // A lock taken on another directory than the one written is no lock at all.
        if (lock.fd >= 0 && !save_lock_covers(lock, dir_fd)) return SwapResult::changed;
        if (!same_disk_state(now, expected_disk_state())) return SwapResult::changed;
    }
    if (settings_before_swap_hook) settings_before_swap_hook();
    if (save_settings() != 0) {
        // What a write in place left part way is this program's own doing: the next save
        // expects it, and does not take it for another program's change.
        if (save_failure == SaveFailure::partly_written) {
            const int saved = errno;
            accept_disk_state(look_at_disk());
            errno = saved;
        }
        return SwapResult::failed;
    }
    accept_disk_state(look_at_disk());
    return SwapResult::written;
}

SwapResult save_unless_changed(DiskState& now) {
    SaveLock lock;
    const SettingsLocation& where = loaded_settings.location;
    if (settings_use_save_lock && where.dir_fd >= 0) {
        const LockOutcome taken = take_save_lock(where.dir_fd, where.name, lock);
        if (taken == LockOutcome::busy || taken == LockOutcome::refused) {
            // Another writer holds the lock far longer than a save takes, or the lock
            // file is one that non-writers could hold or that is no lock file at all.
            save_failure =
                taken == LockOutcome::busy ? SaveFailure::lock_busy : SaveFailure::lock_refused;
            save_error = errno;
            return SwapResult::failed;
        }
    }
    // A lock this user can't make or open (a directory it may not write, a file it writes
    // only through an ACL entry, a file system without locks) leaves the compare alone;
    // only the instant between the compare and the write is then unguarded.
    const SwapResult result = save_unless_changed_locked(lock, now);
    const int saved = errno;
    release_save_lock(lock);
    errno = saved;
    return result;
}
