// What loading found at the settings name and why a save failed, kept for the start-up
// warnings and the failed-save box, which word it for the sysop.

#include "settings/file_status.h"

#include <cstring>

// Keeps one outcome and one error number each for loading and saving, and turns outcomes into
// decisions and short texts. The predicates and the reason functions work only on their arguments
// and don't read these variables. Before a load the outcome is no_file, which asks for no warning
// and blocks no save.
LoadOutcome load_outcome = LoadOutcome::no_file;
int load_error;
SaveFailure save_failure = SaveFailure::none;
int save_error;

void reset_file_status_state() {
    load_outcome = LoadOutcome::no_file;
    load_error = 0;
    save_failure = SaveFailure::none;
    save_error = 0;
}

bool load_outcome_needs_warning(LoadOutcome outcome) {
    return outcome != LoadOutcome::loaded && outcome != LoadOutcome::no_file;
}

// not_regular and unsafe_link are left out because load_outcome_blocks_save rules out a save for
// them, so there is nothing to confirm.
bool load_outcome_needs_second_answer(LoadOutcome outcome) {
    return outcome == LoadOutcome::unreadable || outcome == LoadOutcome::too_long ||
           outcome == LoadOutcome::too_new;
}

bool load_outcome_blocks_save(LoadOutcome outcome) {
    return outcome == LoadOutcome::not_regular || outcome == LoadOutcome::unsafe_link ||
           outcome == LoadOutcome::ambiguous;
}

const char* load_outcome_reason(LoadOutcome outcome, int error) {
    switch (outcome) {
    case LoadOutcome::loaded:
    case LoadOutcome::no_file:
        return "";
    case LoadOutcome::unreadable:
    case LoadOutcome::no_directory:
        return std::strerror(error);
    case LoadOutcome::not_regular:
        return NOT_REGULAR_REASON;
    case LoadOutcome::too_long:
        return "longer than a settings file";
    case LoadOutcome::too_new:
        return "newer than this editor, or not a settings file";
    case LoadOutcome::unsafe_link:
        return UNSAFE_LINK_REASON;
    case LoadOutcome::ambiguous:
        return "two or more names differ from it only in case";
    }
    return "";
}
