// Saving as compare-and-swap: the settings are written only when the file still holds
// exactly the bytes that were read (or is still missing), looked at under the writers'
// lock just before the write, so that nothing another program wrote meanwhile is lost
// without a word.
#pragma once
#include "safekeeping/disk_state.h"
#include "safekeeping/save_lock.h"

// Called by load_settings before it reads, with settings_path filled: what was accepted
// since an earlier load no longer counts, the name is kept for the look before the save,
// and the merge learns the settings as they stand before the load.
void note_settings_load();

// What the next save expects to find: what load read, where the name led at load; or
// what accept_disk_state last took in.
DiskState expected_disk_state();

// The file as it is now: read again through the directory and final name fixed at load
// (by name, not through a descriptor kept from load, so that a file renamed over it is
// seen), and where the settings name resolves now (a swapped link leads elsewhere).
DiskState look_at_disk();

// The sysop (or a merge) has taken now into account: the next save expects it.
void accept_disk_state(const DiskState& now);

enum class SwapResult {
    written, // the file held what was expected and now holds the settings
    changed, // another program changed it: nothing written, now says how it is
    failed   // the lock or the write failed: errno, save_failure say why (and whether
             // the file may be partly written)
};

// Takes the lock, looks, and writes through save_settings only when the file is as
// expected; the lock is let go before returning. After a write, and after a write in
// place that failed part way (save_failure partly_written), the file as it is then is
// what the next save expects.
SwapResult save_unless_changed(DiskState& now);

// The same under a lock the caller holds already (a read-modify-write); a lock on another
// directory than the one fixed at load counts as a change.
SwapResult save_unless_changed_locked(const SaveLock& lock, DiskState& now);

// Called after the compare found the file unchanged and before the write; a test seam in
// which a test makes writers overlap.
extern void (*settings_before_swap_hook)();
// Whether saves take the lock at all; only a test turns it off, to show what it prevents.
extern bool settings_use_save_lock;

// The seams and what was accepted back to their start-up values.
void reset_compare_and_swap_state();
