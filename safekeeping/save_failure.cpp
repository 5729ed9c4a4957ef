// The few words for each reason a write failed.

#include "safekeeping/save_failure.h"

#include "safekeeping/save_lock.h"

#include <cstring>

// Turns a SaveFailure into short text for a message. Most reasons are fixed words; system_error
// and partly_written are worded from the errno value passed in, and lock_refused takes its text
// from the save lock.
const char NOT_REGULAR_REASON[] = "not a regular file";
const char UNSAFE_LINK_REASON[] = "a symbolic link that another user could have made";

const char* save_failure_reason(SaveFailure failure, int error) {
    switch (failure) {
    case SaveFailure::none:
        return "";
    case SaveFailure::not_durable:
        return "saved, but perhaps not yet safe on disk";
    case SaveFailure::system_error:
        // The caller must have kept errno from the failure itself. A later strerror call may
        // overwrite this text, so use or copy it soon.
        return std::strerror(error);
    case SaveFailure::not_regular:
        return NOT_REGULAR_REASON;
    case SaveFailure::unsafe_link:
        return UNSAFE_LINK_REASON;
    case SaveFailure::name_changed:
        return "the name became a symbolic link after loading";
    case SaveFailure::other_file:
        return "another file took its place after loading";
    case SaveFailure::lock_busy:
        return "another program has been writing it for too long";
    case SaveFailure::lock_refused:
        return save_lock_refusal().c_str();
    case SaveFailure::partly_written:
        return std::strerror(error);
    case SaveFailure::case_variant:
        return "a file whose name differs from it only in case is there now";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // an enumerator left out above.
    return "";
}
