// Whether the settings file can be saved where load found it, asked before any edit so
// that the main screen can say so from the start.
#pragma once
#include "safekeeping/settings_location.h"

// True when this user may save through where as a save would: an existing file must be a
// regular file it may write (a writable file in a directory that takes no new file is
// written in place), a missing one needs a directory it may create files in. Asked of the
// system's permission rules, so a read-only file system counts too; a location load could
// not use (no directory, a link that is not followed) is never writable.
bool may_save_settings(const SettingsLocation& where);
