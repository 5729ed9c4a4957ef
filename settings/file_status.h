// What loading found at the settings name and why a save did not (fully) succeed, in
// terms the windows that report them can word.
#pragma once
#include "safekeeping/save_failure.h"

enum class LoadOutcome {
    loaded,       // a regular file, read (its version may still bring a version warning)
    no_file,      // nothing under the name: the defaults, as for a first start
    unreadable,   // the file exists but could not be read (load_error says why)
    not_regular,  // a FIFO, device, directory or socket: never read, never written
    too_long,     // longer than the record: the start of it was read
    too_new,      // a version word above this editor's: read, but maybe not settings at all
    unsafe_link,  // a symbolic link someone else may have planted: not followed, no save
    no_directory, // the directory of the name is there but could not be opened (load_error
                  // says why); a missing one counts as no_file
    ambiguous     // the default name is missing and two or more names beside it differ from
                  // it only in case: none is read, none is written
};

// Filled by load_settings.
extern LoadOutcome load_outcome;
extern int load_error;
// load_outcome, load_error, save_failure and save_error as at start.
void reset_file_status_state();

// A warning at start is due: the file is there but was not (or not wholly) understood,
// or can't be saved.
bool load_outcome_needs_warning(LoadOutcome outcome);
// "Quit and save" must ask once more before writing over the file: its real contents
// were not read, or not all of them were understood.
bool load_outcome_needs_second_answer(LoadOutcome outcome);
// No save is attempted through the name at all.
bool load_outcome_blocks_save(LoadOutcome outcome);
// The reason in a few words, for the warning window ("not a regular file", or the
// system's text for load_error).
const char* load_outcome_reason(LoadOutcome outcome, int error);

// Filled by save_settings.
extern SaveFailure save_failure;
extern int save_error;
