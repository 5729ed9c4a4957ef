// tamrkcfg and other writers of the same file: the writers' lock around each command's
// read-modify-write, the write under it, and what edit does with a file that changed
// while the user's editor was open.
#pragma once
#include "settings/compare_and_swap.h"
#include "settings/field_table.h"

// The lock the running command holds; empty when it holds none.
extern SaveLock command_lock;

// How long a write waits for another writer's lock before it says so on standard error.
constexpr int LOCK_NOTICE_MS = 1000;

// Has every wait for the lock that lasts LOCK_NOTICE_MS say so in one line on standard
// error; the wait goes on to its limit.
void announce_lock_waits();

// For set, reset, load and new: takes the lock for the file the settings name leads
// to, before the file is read, so that the whole read-modify-write is one writer's turn.
// Nothing to lock for standard output, or when the name leads to no directory (the load
// or the save then says why). Returns false, with the reason printed and status set,
// when another writer holds it far too long or the lock file is refused (a link, not a
// regular file, or open to users who may not write the settings).
bool lock_for_update(int& status);

// Takes the lock for the file fixed at load, for a command that read the file
// without it (edit). Same return as lock_for_update.
bool lock_loaded_directory(int& status);

// Called between the read and the compare of a write; a test seam.
extern void (*before_compare_hook)();

// Writes the settings under command_lock: 0 written, 3 (with the changed keys printed)
// when the file is not what was read, -1 when the write failed (errno and save_failure
// say why, and whether the file may be partly written).
int write_under_lock();

// edit: when the file changed while the editor was open, the user's values are merged
// with the other program's where no key was changed both ways (the merge goes into the
// working variables and the new state is what the write expects); with conflicts it
// prints them and returns 3, unless force, which keeps the user's values over the file
// as it is now. Returns 0 to go on and write. Call under command_lock.
int settle_change_for_edit(bool force);

// A key list: "a, b, c".
std::string key_list(const std::vector<int>& fields);
