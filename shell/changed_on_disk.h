// "Quit and save" when another program changed the settings file since it was read: the
// window that says so and offers Merge, Overwrite and Back.
#pragma once
#include <cstdint>

struct Window;

enum class SaveAnswer {
    written, // the file holds the settings (merged or as they stand)
    failed,  // not written: errno, save_failure say why, the file as it was
    back     // the sysop chose Back: nothing written, every edit kept
};

// Saves through the compare; while the file turns out changed on disk, asks what to do
// and, for Merge or Overwrite, takes the lock and compares again. The lock is never held
// while the window waits.
SaveAnswer save_asking_on_change();

// The windows, filled in each time they are shown: the message naming the change (and the
// fields changed both ways when Merge isn't offered), and under it the choices.
extern Window changed_on_disk_box;
extern Window changed_on_disk_pick;

// Both windows and their rows as at start-up.
void reset_changed_on_disk_state();
