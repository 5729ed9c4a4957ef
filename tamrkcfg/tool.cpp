// The pieces every command of tamrkcfg shares: messages, reading names and texts, and
// loading and saving through the editor's own settings code.
#include "tamrkcfg/tool.h"

#include "safekeeping/shown_text.h"
#include "settings/compare_and_swap.h"
#include "settings/file_status.h"
#include "settings/new_settings.h"
#include "settings/record_merge.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"
#include "settings/stored_fields.h"
#include "settings/text_or_record.h"
#include "settings/typed_path.h"
#include "settings/working_vars.h"
#include "tamrkcfg/code_page.h"
#include "tamrkcfg/disk_changes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The settings name when -f gives none: looked for in another case too, as a file copied
// from a DOS drive is named.
const char DEFAULT_FILE_NAME[] = "tamrk.inf";
// The name the default was found under, shown in messages from then on.
std::string found_file_name;
bool case_variant_told = false;

} // namespace

const char* settings_file_name = DEFAULT_FILE_NAME;

namespace {

// A link that was not followed, named with its owner.
std::string refused_link_text(const SettingsLocation& where) {
    return shown_text(where.refused_link) + " is a symbolic link of " +
           shown_text(user_name(where.refused_link_owner)) +
           "'s that another user could have made: not followed";
}

bool given_by_default(const char* name) {
    return name == DEFAULT_FILE_NAME || (!found_file_name.empty() && name == found_file_name);
}

} // namespace

NameLookup settings_file_lookup() {
    return given_by_default(settings_file_name) ? NameLookup::or_case_variant : NameLookup::exact;
}

namespace {

// Loads the settings file name: a name given is used exactly as given; the default is
// looked for in another case when it isn't there, and messages name the file found.
bool load_named(const char* name) {
    if (!given_by_default(name)) return load_settings_from(name);
    if (!load_settings_from("")) return false;
    found_file_name = settings_path;
    settings_file_name = found_file_name.c_str();
    const SettingsLocation& where = loaded_settings.location;
    if (!where.ambiguous && !where.case_variants.empty() && !case_variant_told) {
        case_variant_told = true;
        std::fprintf(stderr,
                     "tamrkcfg: %s: %s stands beside it, its name differing only in case; the "
                     "add-on may read either\n",
                     shown_text(settings_file_name).c_str(),
                     name_list(where.case_variants).c_str());
    }
    return true;
}

// For a filter (-f -): whether the settings came from a file on standard input, and else
// the bytes of the new file they start from.
bool output_made_from_file = false;
std::vector<uint8_t> new_file_image;

} // namespace

namespace {

bool is_standard_stream(const char* name) {
    return std::strcmp(name, "-") == 0;
}

// Settings bytes that this program read itself (standard input, a pipe, diff's files,
// --base) are taken from memory as the loader takes the bytes it reads, so that no
// scratch file stands between what was read and what is loaded.
void load_bytes(const std::string& bytes) {
    start_new_settings();
    reset_settings_file_state();
    LoadedSettings& loaded = loaded_settings;
    loaded.file_found = true;
    loaded.bytes_complete = bytes.size() <= LOADED_BYTES_LIMIT;
    loaded.bytes.assign(bytes.begin(),
                        bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), LOADED_BYTES_LIMIT)));
    take_settings_bytes(&loaded.bytes);
}

// Why the file just loaded gives nothing to read, or "" when it does.
std::string load_problem() {
    const SettingsLocation& where = loaded_settings.location;
    if (load_outcome == LoadOutcome::no_file) return std::strerror(ENOENT);
    if (load_outcome == LoadOutcome::unsafe_link) return refused_link_text(where);
    if (load_outcome == LoadOutcome::ambiguous)
        return std::string(std::strerror(ENOENT)) + ", and " + name_list(where.case_variants) +
               " differ from it only in case (-f names the one meant)";
    if (load_outcome == LoadOutcome::unreadable || load_outcome == LoadOutcome::no_directory)
        return std::string("can't be read: ") + load_outcome_reason(load_outcome, load_error);
    if (load_outcome_blocks_save(load_outcome)) return load_outcome_reason(load_outcome, 0);
    return "";
}

// What the editor would warn about in the file just loaded, or "".
std::string load_warning() {
    if (load_outcome_needs_warning(load_outcome)) {
        if (load_outcome == LoadOutcome::too_long) return "longer than a settings file (843 bytes)";
        if (load_outcome == LoadOutcome::too_new)
            return "version " +
                   std::to_string(loaded_settings.bytes[0] | loaded_settings.bytes[1] << 8) +
                   " is newer than this program, or not a settings file";
        return load_problem();
    }
    if (version_warning == 1) return "a version older than 2600: its settings would be abandoned";
    if (version_warning == 2) return "an older generation: converting it resets the ring schedule";
    return "";
}

// The one place where tamrkcfg writes a settings file: the editor's own save, to the
// file load_settings fixed (under the writers' lock, and only over the file as it was
// read), or image to standard output for "-f -".
int write_settings_file(const std::vector<uint8_t>& image) {
    if (is_standard_stream(settings_file_name)) {
        if (std::fwrite(image.data(), 1, image.size(), stdout) == image.size() &&
            std::fflush(stdout) == 0)
            return EXIT_SAME;
        return trouble("standard output", std::strerror(errno));
    }
    // Under the writers' lock, and only over the file as it was read.
    const int written = write_under_lock();
    if (written == EXIT_CHANGED) return EXIT_CHANGED;
    if (written != 0 && save_failure == SaveFailure::partly_written) {
        std::fprintf(stderr,
                     "tamrkcfg: %s: the write failed part way (%s): the file may already hold "
                     "the new settings, or part of them\n",
                     shown_text(settings_file_name).c_str(),
                     save_failure_reason(save_failure, save_error));
        return EXIT_PARTLY;
    }
    if (written != 0)
        return trouble(settings_file_name, std::string("not written: ") +
                                               save_failure_reason(save_failure, save_error));
    if (save_failure == SaveFailure::not_durable)
        std::fprintf(stderr, "tamrkcfg: %s: %s\n", shown_text(settings_file_name).c_str(),
                     save_failure_reason(save_failure, save_error));
    return EXIT_SAME;
}

} // namespace

std::string name_list(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + shown_text(name);
    return list;
}

void print_out(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += size_t(put);
    }
}

int trouble(const std::string& what, const std::string& reason) {
    std::fprintf(stderr, "tamrkcfg: %s: %s\n", shown_text(what).c_str(), reason.c_str());
    return EXIT_TROUBLE;
}

bool read_all(int fd, std::string& content, std::string& error) {
    content.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        if (content.size() + size_t(got) > READ_LIMIT) {
            error = "longer than 1 MiB (" + std::to_string(READ_LIMIT) +
                    " bytes), more than any text or settings file holds";
            return false;
        }
        content.append(chunk, size_t(got));
    }
}

bool read_whole(const char* name, std::string& content, std::string& error) {
    if (is_standard_stream(name)) return read_all(STDIN_FILENO, content, error);
    // A named file is reached by the same walk and link rule as the settings file, and
    // read as it comes: a pipe's reader waits for its writer.
    SettingsLocation where;
    const int fd = open_for_reading(name, where, O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        error = where.unsafe_link ? refused_link_text(where) : std::strerror(errno);
        return false;
    }
    const bool read = read_all(fd, content, error);
    close(fd);
    return read;
}

bool load_settings_file(const char* name, std::string& error) {
    if (is_standard_stream(name)) {
        std::string bytes;
        if (!read_whole(name, bytes, error)) return false;
        load_bytes(bytes);
        return true;
    }
    if (!load_named(name)) {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
    error = load_problem();
    return error.empty();
}

FieldValues default_values() {
    start_new_settings();
    return read_all_fields();
}

void report_text_errors(const char* name, const std::vector<TextError>& errors) {
    const std::string shown_name = shown_text(name);
    for (const TextError& e : errors) {
        if (e.key.empty())
            std::fprintf(stderr, "tamrkcfg: %s:%d: %s\n", shown_name.c_str(), e.line,
                         e.message.c_str());
        else
            std::fprintf(stderr, "tamrkcfg: %s:%d: %s: %s\n", shown_name.c_str(), e.line,
                         shown_text(e.key).c_str(), e.message.c_str());
    }
}

bool read_settings_source(const char* name, const FieldValues& defaults, FieldValues& values,
                          std::string& error) {
    std::string content;
    if (!read_whole(name, content, error)) return false;
    if (is_text_form(content)) {
        values = defaults;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text_in_code_page(content, values, given);
        if (!errors.empty()) {
            report_text_errors(name, errors);
            error = "not a valid text form";
            return false;
        }
        return true;
    }
    // The bytes already read, so that a pipe (diff <(...)) serves as well as a file.
    load_bytes(content);
    values = read_all_fields();
    return true;
}

bool open_target(TargetUse use, const WriteOptions& options, FieldValues& old, int& status) {
    status = EXIT_TROUBLE;
    if (is_standard_stream(settings_file_name)) {
        // A filter: set and reset read the file from standard input; load and new make
        // it from nothing.
        std::string error;
        output_made_from_file = use == CHANGE_TARGET;
        if (use != CHANGE_TARGET) {
            start_new_settings();
            new_file_image = settings_save_image();
        } else if (!load_settings_file(settings_file_name, error)) {
            return trouble("standard input", error), false;
        }
        old = read_all_fields();
        return true;
    }
    if (!load_named(settings_file_name))
        return trouble(settings_file_name, std::strerror(ENAMETOOLONG)), false;
    // Two or more files that the default name could mean: none is written, not even by new.
    if (load_outcome == LoadOutcome::ambiguous)
        return trouble(settings_file_name, load_problem()), false;
    if (load_outcome == LoadOutcome::no_file) {
        if (use == CHANGE_TARGET)
            return trouble(settings_file_name,
                           std::string(std::strerror(ENOENT)) + " (tamrkcfg new makes one)"),
                   false;
        // Never a second file beside one whose name differs only in case: the add-on
        // would find two.
        const SettingsLocation& where = loaded_settings.location;
        const std::vector<std::string> others = where.dir_fd >= 0
                                                    ? case_variants_of(where.dir_fd, where.name)
                                                    : std::vector<std::string>{};
        if (!others.empty())
            return trouble(settings_file_name, name_list(others) +
                                                   " is there, its name differing only in "
                                                   "case; the add-on may read either (-f " +
                                                   shown_text(others.front()) + " names it)"),
                   false;
    } else if (use == NEW_TARGET && !options.force) {
        return trouble(settings_file_name, "already there (--force overwrites it)"), false;
    }
    // Never forced: a file that can't be written through the name, or whose settings
    // a change would need and could not be read.
    const bool unread = load_outcome == LoadOutcome::unreadable && use == CHANGE_TARGET;
    if (load_outcome_blocks_save(load_outcome) || load_outcome == LoadOutcome::no_directory ||
        unread)
        return trouble(settings_file_name, load_problem()), false;
    const std::string warning = load_warning();
    if (!warning.empty() && !options.force && use != NEW_TARGET)
        return trouble(settings_file_name, warning + " (--force writes it all the same)"), false;
    old = read_all_fields();
    status = EXIT_SAME;
    return true;
}

namespace {

// What the file holds just before the write: what the write expects to find there (the file
// as read, or as a merge or --force took it in); for a filter, the file read from standard
// input, or the file a new one would be when it makes one from nothing.
DiskState state_before_write() {
    if (is_standard_stream(settings_file_name)) {
        DiskState given;
        given.presence = DiskState::read;
        given.bytes = output_made_from_file ? loaded_settings.bytes : new_file_image;
        return given;
    }
    return expected_disk_state();
}

// -v's lines: each key whose stored bytes or value the write changes, as its value reads
// before and after (or "rewritten" where it reads the same); for a file of another layout,
// whose bytes can't be matched key by key, each key whose value changes.
std::string change_report(const DiskState& before, const std::vector<uint8_t>& image) {
    const std::string name = shown_text(settings_file_name);
    if (before.presence == DiskState::missing) return name + ": new file\n";
    if (before.presence != DiskState::read) return name + ": written over a file not read\n";
    DiskState after;
    after.presence = DiskState::read;
    after.bytes = image;
    const FieldValues was = values_of_disk_state(before);
    const FieldValues will = values_of_disk_state(after);
    const bool by_offset = in_current_layout(before.bytes);
    const std::vector<StoredField> stored_was = stored_fields(before.bytes);
    const std::vector<StoredField> stored_will = stored_fields(image);
    std::string report;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        const size_t k = size_t(i);
        if (!field.key) continue;
        // A value that reads differently always counts: the byte after the paths is read
        // where the paths as read end, which a path stored empty moves.
        if (was[k] == will[k] && (!by_offset || stored_was[k] == stored_will[k])) continue;
        if (was[k] == will[k])
            report += std::string(field.key) + ": rewritten\n";
        else
            report += std::string(field.key) + ": " + format_value(field, was[k]) + " -> " +
                      format_value(field, will[k]) + "\n";
    }
    // Bytes that no key stores (the version word, the packing of the paths) change too.
    if (report.empty()) report = name + ": rewritten, no key changed\n";
    return report;
}

// A value this write changes that the editor's field can't show (it would show it cut):
// refused, naming the key and what the field shows. Values the file holds already pass,
// so that a dump of it loads back.
int refuse_unshowable(const DiskState& before) {
    const FieldValues was = values_of_disk_state(before);
    const FieldValues now = read_all_fields();
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        const size_t k = size_t(i);
        if (!field.key || now[k] == was[k] || editor_shows(field, now[k])) continue;
        return trouble(field.key, format_value(field, now[k]) +
                                      " can't be shown by the editor's field, which shows " +
                                      shown_values(field) +
                                      " (--any-value writes it all the same)");
    }
    return EXIT_SAME;
}

} // namespace

int finish_write(const WriteOptions& options) {
    const std::vector<uint8_t> image = settings_save_image();
    const bool to_output = is_standard_stream(settings_file_name);
    const DiskState before = state_before_write();
    // The one rule: a change is a byte the write would put on disk that differs from the
    // byte there. -n's status, -v's lines and the write itself all follow from it.
    const bool changes = before.presence != DiskState::read || before.bytes != image;
    if (changes && !options.any_value)
        if (const int refused = refuse_unshowable(before); refused != EXIT_SAME) return refused;
    // What -v reports, printed once the file is written (or, for -n, would be), so that a
    // failed write reports the failure alone.
    const std::string report = options.verbose && changes ? change_report(before, image) : "";
    // With the file on standard output, the changed keys go to standard error.
    FILE* channel = to_output ? stderr : stdout;
    int status = EXIT_SAME;
    if (options.dry_run)
        status = changes ? EXIT_DIFFERENT : EXIT_SAME;
    else if (changes || to_output) // a filter always passes the file on
        status = write_settings_file(image);
    if (status != EXIT_TROUBLE && status != EXIT_PARTLY && !report.empty()) {
        std::fputs(report.c_str(), channel);
        std::fflush(channel);
    }
    return status;
}

std::string parse_typed(const Field& field, const std::string& text, std::string& value) {
    if (field.kind == FIELD_PATH && !text.starts_with("\"")) {
        std::string in_code_page;
        if (std::string problem = path_to_code_page(text, in_code_page); !problem.empty())
            return problem;
        const std::string path = tidy_typed_path(in_code_page);
        if (path.size() > 63) return "a path holds at most 63 characters";
        value = path;
        return "";
    }
    if (field.kind == FIELD_PATH) {
        // Quoted, as a line of the text form: its UTF-8 as %XX.
        std::vector<TextError> errors;
        const std::string line = text_to_code_page("key = " + text, errors);
        if (!errors.empty()) return errors[0].message;
        return parse_value(field, line.substr(6), true, value);
    }
    return parse_value(field, text, true, value);
}
