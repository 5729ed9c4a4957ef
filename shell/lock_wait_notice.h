// The message that says a save is waiting for another program that is writing the
// settings file, up from half a second into the wait until the wait ends.
#pragma once
#include <string>

struct Window;

// After how long a save that waits for the writers' lock says so.
constexpr int LOCK_WAIT_NOTICE_MS = 500;

// Has every wait for the writers' lock that lasts LOCK_WAIT_NOTICE_MS show the message.
void announce_lock_waits_on_screen();

// Opens the message for the settings file called name (waiting) or closes it, and shows
// the screen at once: the program waits in a system call meanwhile, not for a key.
void show_lock_wait(const std::string& name, bool waiting);

// The message window; its row is filled in each time it opens.
extern Window lock_wait_box;

// The window and its row as at start-up.
void reset_lock_wait_notice_state();
