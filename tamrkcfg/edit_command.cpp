// edit: the text form in the user's own editor, checked on save and offered again with
// the errors at its top until it is right, emptied, or left unchanged.
#include "safekeeping/shown_text.h"
#include "settings/settings_text.h"
#include "settings/typed_path.h"
#include "tamrkcfg/commands.h"
#include "tamrkcfg/disk_changes.h"
#include "tamrkcfg/editor_run.h"
#include "tamrkcfg/options.h"
#include "tamrkcfg/scratch_text.h"
#include "tamrkcfg/tool.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char ERROR_MARK[] = "# error: ";
constexpr char ERROR_HINT[] = "# Mend the lines named above, or empty the file to write nothing.";

// The text without the error block an earlier round put at its top.
std::string without_errors(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start,
                                    (end == std::string::npos ? text.size() : end) - start);
        if (!line.starts_with(ERROR_MARK) && line != ERROR_HINT) break;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(start);
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The user's text as a kept text in dir, named on standard error.
void keep_in(ScratchDirectory& dir, const std::string& text) {
    std::string error;
    if (write_scratch_file(dir, KEPT_TEXT_NAME, text, true, error))
        std::fprintf(stderr, "tamrkcfg: your text is kept in %s\n",
                     shown_text(scratch_path(dir, KEPT_TEXT_NAME)).c_str());
    else
        trouble(scratch_path(dir, KEPT_TEXT_NAME), "can't keep your text: " + error);
}

// The user's text outlives a write that can't go ahead: in a scratch directory of its
// own, which stays.
void keep_text(const std::string& text) {
    ScratchDirectory dir;
    std::string error;
    if (!make_scratch_directory(dir, error)) {
        trouble("edit", "can't keep your text: " + shown_text(error));
        return;
    }
    keep_in(dir, text);
    give_up_scratch_directory(dir);
}

// Gives the scratch directory up, and says so when it stays for files of the editor's
// own.
void end_scratch(ScratchDirectory& dir) {
    if (!give_up_scratch_directory(dir))
        std::fprintf(stderr, "tamrkcfg: %s: left in place, with the editor's own files in it\n",
                     shown_text(dir.path).c_str());
}

// A SIGTERM or SIGHUP came while the editor was open, and the editor has ended: nothing
// is written; a text the user changed is kept beside whatever the editor left there (a
// swap file to recover from), and the program ends by the signal.
[[noreturn]] void end_edit_by_signal(ScratchDirectory& dir, const std::string& original,
                                     int signal) {
    std::fprintf(stderr, "tamrkcfg: edit: ended by %s; nothing written\n",
                 signal == SIGHUP ? "SIGHUP" : "SIGTERM");
    std::string text, error;
    if (read_scratch_file(dir, SCRATCH_TEXT_NAME, text, error)) {
        text = without_errors(text);
        if (!blank(text) && text != original) keep_in(dir, text);
    }
    end_scratch(dir);
    end_by_signal(signal);
}

} // namespace

int edit_command(int argc, char** argv) {
    WriteFlags flags;
    std::vector<char*> rest;
    if (int status = parse_options(argc, argv, flags.for_command(false), rest); status >= 0)
        return status;
    if (!rest.empty()) return usage_error("edit", "takes no arguments");
    if (std::strcmp(settings_file_name, "-") == 0)
        return usage_error("edit", "needs a file, not standard input");
    FieldValues old;
    int status = EXIT_SAME;
    if (!open_target(CHANGE_TARGET, flags.options, old, status)) return status;

    const std::string original = write_text(old);
    ScratchDirectory scratch;
    std::string error;
    if (!make_scratch_directory(scratch, error))
        return trouble("edit", "can't make a scratch directory: " + shown_text(error));
    if (!scratch_name_is_steady(scratch, error)) {
        end_scratch(scratch);
        return trouble("edit", "no safe place for the text: " + shown_text(error) +
                                   " (set TMPDIR to a directory only its owner can write)");
    }
    const std::string scratch_text = scratch_path(scratch, SCRATCH_TEXT_NAME);
    catch_ending_signals();
    std::string text = original;
    FieldValues values;
    for (;;) {
        if (!write_scratch_file(scratch, SCRATCH_TEXT_NAME, text, false, error)) {
            end_scratch(scratch);
            return trouble(scratch_text, error);
        }
        const int result = run_editor(scratch_text);
        if (const int signal = ending_signal()) end_edit_by_signal(scratch, original, signal);
        if (result != 0) {
            end_scratch(scratch);
            return trouble("edit", "the editor failed (status " + std::to_string(result) +
                                       "); nothing written");
        }
        if (!read_scratch_file(scratch, SCRATCH_TEXT_NAME, text, error)) {
            end_scratch(scratch);
            return trouble(scratch_text, error);
        }
        text = without_errors(text);
        if (blank(text) || text == original) {
            end_scratch(scratch);
            std::fprintf(stderr, "tamrkcfg: %s: nothing written\n",
                         shown_text(settings_file_name).c_str());
            return EXIT_SAME;
        }
        values = old;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text(text, values, given);
        if (errors.empty()) break;
        // Line numbers as the file will show them, below the error block.
        const int shift = int(errors.size()) + 1;
        std::string block;
        for (const TextError& e : errors)
            block += std::string(ERROR_MARK) + "line " + std::to_string(e.line + shift) + ": " +
                     (e.key.empty() ? "" : shown_text(e.key) + ": ") + e.message + "\n";
        text = block + ERROR_HINT + "\n" + text;
    }
    // From here on an ending signal ends the program at once, as in every other command
    // that writes; the scratch directory goes first, while they are held.
    hold_ending_signals();
    if (const int signal = ending_signal()) end_edit_by_signal(scratch, original, signal);
    end_scratch(scratch);
    release_ending_signals();
    // A path the user changed is a typed one: it gets the editor's tidying.
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == FIELD_PATH && values[size_t(i)] != old[size_t(i)])
            values[size_t(i)] = tidy_typed_path(values[size_t(i)]);
    store_all_fields(values);
    // The file may have changed while the editor was open: compare (and merge) under the
    // lock, then write under the same lock. Whatever stops the write, the text the user
    // made is kept.
    if (!lock_loaded_directory(status)) {
        keep_text(text);
        return status;
    }
    if (const int settled = settle_change_for_edit(flags.options.force); settled != 0) {
        keep_text(text);
        return settled;
    }
    const int written = finish_write(old, flags.options);
    if (written == EXIT_TROUBLE || written == EXIT_CHANGED || written == EXIT_PARTLY)
        keep_text(text);
    return written;
}
