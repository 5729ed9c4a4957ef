// Watching the settings file while the editor is open: when another program writes,
// replaces or removes it, row 2 says so at once, and says no more when the file holds the
// bytes read again. The watch is the system's file notification where it can be had; it
// joins the terminal's wait as a descriptor of its own. Elsewhere (no notification, a
// directory that can't be read, a network file system) the file is looked at when the
// clock turns to its next minute, a wake the program has anyway.
#pragma once
#include "settings/compare_and_swap.h"

// How the file is watched.
enum class WatchKind {
    none,     // not started
    notified, // the system tells of every change
    minutely, // looked at when the clock's minute turns
    both,     // told of changes made on this machine, looked at each minute for the rest
};

// Starts watching the file fixed at load; the terminal's wait gets the descriptor.
void start_disk_watch();
WatchKind disk_watch_kind();

// Has the watch start at the idle hook's first pass, once the first screen has gone out,
// with a look at the file then: the look sees whatever changed between the load and the
// watch's start, so that the start costs the first screen nothing and misses nothing.
void start_disk_watch_when_shown();

// The idle hook's due time (in seconds, as the clock's): now while the watch waits to
// start, else the clock's next minute.
int64_t disk_watch_due();

// The idle hook while the watch runs: the clock, then one look at the file when a change
// was told of or, where that can't be told, when the clock's minute has turned.
void disk_watch_idle();

// Reads what the notification descriptor holds; a look is due when it concerns the file.
void read_disk_watch_events();

// Looks at the file once now, sets the mark on row 2 to what it shows, and returns it.
DiskState look_for_disk_change();

// How many times the file was read to look for a change, for tests.
extern int disk_looks;
// Whether the watch asks the system to tell of changes; only a test turns it off, to see
// the minute's look that stands in where it can't.
extern bool disk_watch_notifies;

// No watch, no mark, the descriptor closed, as at start-up.
void reset_disk_watch_state();
