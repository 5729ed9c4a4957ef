// Why a file could not be written (fully) safely, in terms the windows and messages that
// report it can word.
#pragma once

enum class SaveFailure {
    none,         // written and flushed
    not_durable,  // the new bytes are in place, but flushing the directory failed
    system_error, // not written, the old file as it was; errno (save_error) says why
    not_regular,  // the name is not a regular file
    unsafe_link,  // the name is a link that is not followed
    name_changed, // the final name became a symbolic link after load
    other_file,   // a file with other hard links took the name's place after load
    lock_busy,    // another writer held the writers' lock all the time a writer waits
    lock_refused, // the lock file is unsafe to use: save_lock_refusal names it and says why
    // Written in place and then failed (a write, ftruncate or fsync error): the file may
    // already hold the new bytes, or part of them; errno says why.
    partly_written,
    case_variant // a new file would stand beside one whose name differs only in case
};

// The reason in a few words for the failed-save message.
const char* save_failure_reason(SaveFailure failure, int error);

// The words for a name that is no regular file and for a link that is not followed, shared
// with what loading reports.
extern const char NOT_REGULAR_REASON[];
extern const char UNSAFE_LINK_REASON[];
