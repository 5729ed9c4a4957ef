// edit: the text form in the user's own editor, checked on save; a text with errors is
// offered again, each error above its line, when the person at the terminal asks for it,
// and given up (kept in a file, status 2) when it comes back unchanged or nobody is there.
#include "safekeeping/shown_text.h"
#include "settings/settings_text.h"
#include "settings/typed_path.h"
#include "tamrkcfg/code_page.h"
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
#include <unistd.h>

namespace {

constexpr char ERROR_MARK[] = "# error: ";
constexpr char ERROR_HINT[] =
    "# Mend each line below its \"# error:\" comment, or empty the file to write nothing.";

// The text without the comments an earlier round put into it: the hint on its first line
// and each error above its line.
std::string without_errors(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, next - start);
        if (!line.starts_with(ERROR_MARK) && !line.starts_with(ERROR_HINT)) kept += line;
        start = next;
    }
    return kept;
}

// The text with each error as a comment directly above the line it is about, and the hint
// first; line numbers, the errors' own and those they name, count the lines as shown.
std::string with_errors(const std::string& text, const std::vector<TextError>& errors) {
    // Where a line of text stands once the hint and the comments are in.
    const auto shown = [&](int line) {
        int before = 1;
        for (const TextError& e : errors) before += e.line <= line;
        return line + before;
    };
    std::string out = std::string(ERROR_HINT) + "\n";
    int number = 0;
    size_t start = 0;
    size_t next_error = 0;
    while (start < text.size() || next_error < errors.size()) {
        ++number;
        for (; next_error < errors.size() && errors[next_error].line == number; ++next_error) {
            const TextError& e = errors[next_error];
            std::string message = e.message;
            if (e.earlier_line) {
                const std::string named = "line " + std::to_string(e.earlier_line);
                const size_t at = message.find(named);
                if (at != std::string::npos)
                    message.replace(at, named.size(),
                                    "line " + std::to_string(shown(e.earlier_line)));
            }
            out += std::string(ERROR_MARK) + "line " + std::to_string(shown(number)) + ": " +
                   (e.key.empty() ? "" : shown_text(e.key) + ": ") + message + "\n";
        }
        if (start >= text.size()) break;
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.append(text, start, next - start);
        if (end == std::string::npos) out += "\n";
        start = next;
    }
    return out;
}

// Asks on the terminal whether to open the editor again: only when a person is there to
// answer (standard input and standard error both terminals). Enter or y: yes.
bool ask_edit_again() {
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    std::fputs("Edit again? [Y/n] ", stderr);
    std::fflush(stderr);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin)) {
        std::fputs("\n", stderr);
        return false;
    }
    const char first = answer[std::strspn(answer, " \t")];
    return first == '\n' || first == '\0' || first == 'y' || first == 'Y';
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
    std::string shown = original; // the text as it was last put before the user
    bool after_errors = false;
    FieldValues values;
    for (;;) {
        if (!write_scratch_file(scratch, SCRATCH_TEXT_NAME, shown, false, error)) {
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
        std::string back;
        if (!read_scratch_file(scratch, SCRATCH_TEXT_NAME, back, error)) {
            end_scratch(scratch);
            return trouble(scratch_text, error);
        }
        // Given back as it was shown after errors: the user gives up, as with crontab -e.
        const bool given_up = after_errors && back == shown;
        text = without_errors(back);
        if (blank(text) || text == original) {
            end_scratch(scratch);
            std::fprintf(stderr, "tamrkcfg: %s: nothing written\n",
                         shown_text(settings_file_name).c_str());
            return EXIT_SAME;
        }
        values = old;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text_in_code_page(text, values, given);
        if (errors.empty()) break;
        shown = with_errors(text, errors);
        report_text_errors(settings_file_name, errors);
        // A text with errors goes back to the editor only when a person says so.
        if (given_up || !ask_edit_again()) {
            if (const int signal = ending_signal()) end_edit_by_signal(scratch, original, signal);
            end_scratch(scratch);
            std::fprintf(stderr, "tamrkcfg: %s: nothing written\n",
                         shown_text(settings_file_name).c_str());
            keep_text(shown);
            return EXIT_TROUBLE;
        }
        after_errors = true;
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
    const int written = finish_write(flags.options);
    if (written == EXIT_TROUBLE || written == EXIT_CHANGED || written == EXIT_PARTLY)
        keep_text(text);
    return written;
}
