#include "tamrkcfg/tool.h"

#include "settings/new_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"
#include "settings/working_vars.h"
#include "tamrkcfg/disk_changes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char* settings_file_name = "tamrk.inf";

namespace {

// A settings file arriving on standard input goes through a scratch file, because the
// loader reads by name.
bool load_bytes(const std::string& bytes, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string name =
        std::string(dir && *dir && std::strlen(dir) < 40 ? dir : "/tmp") + "/tamrkcfg.XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = std::string("can't make a scratch file: ") + std::strerror(errno);
        return false;
    }
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    const bool loaded = written && load_settings_from(name.c_str());
    unlink(name.c_str());
    if (!loaded) error = "can't hold the settings in a scratch file";
    return loaded;
}

// The one place where tamrkcfg writes a settings file: the editor's own save, to the
// file load_settings fixed, under the writers' lock and only when the file is what was
// read; or image to standard output for "-f -". Returns 0, EXIT_CHANGED (reported), or
// -1 with errno set and the file as it was.
int write_settings_file(const std::vector<uint8_t>& image) {
    if (std::strcmp(settings_file_name, "-") == 0)
        return std::fwrite(image.data(), 1, image.size(), stdout) == image.size() &&
                       std::fflush(stdout) == 0
                   ? 0
                   : -1;
    return write_under_lock();
}

} // namespace

int trouble(const std::string& what, const std::string& reason) {
    std::fprintf(stderr, "tamrkcfg: %s: %s\n", what.c_str(), reason.c_str());
    return EXIT_TROUBLE;
}

bool read_whole(const char* name, std::string& content, std::string& error) {
    const bool standard_input = std::strcmp(name, "-") == 0;
    const int fd = standard_input ? 0 : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    content.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            if (!standard_input) close(fd);
            return false;
        }
        if (got == 0) break;
        content.append(chunk, size_t(got));
    }
    if (!standard_input) close(fd);
    return true;
}

bool is_text_form(const std::string& content) {
    return content.starts_with("# tamrk settings, text form ");
}

bool load_settings_file(const char* path, FileCheck& check, std::string& error) {
    if (std::strcmp(path, "-") == 0) {
        std::string bytes;
        if (!read_whole(path, bytes, error)) return false;
        check = inspect_settings_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return load_bytes(bytes, error);
    }
    check = inspect_settings_file(path);
    switch (check.state) {
    case FILE_MISSING:
    case FILE_UNREADABLE:
        error = std::strerror(check.error);
        return false;
    case FILE_NOT_REGULAR:
        error = "not a regular file";
        return false;
    case FILE_READ:
        break;
    }
    if (!load_settings_from(path)) {
        error = "name longer than 63 characters";
        return false;
    }
    return true;
}

FieldValues default_values() {
    start_new_settings();
    return read_all_fields();
}

void report_text_errors(const char* name, const std::vector<TextError>& errors) {
    for (const TextError& e : errors) {
        if (e.key.empty())
            std::fprintf(stderr, "tamrkcfg: %s:%d: %s\n", name, e.line, e.message.c_str());
        else
            std::fprintf(stderr, "tamrkcfg: %s:%d: %s: %s\n", name, e.line, e.key.c_str(),
                         e.message.c_str());
    }
}

bool read_settings_source(const char* name, const FieldValues& defaults, FieldValues& values,
                          std::string& error) {
    std::string content;
    if (!read_whole(name, content, error)) return false;
    if (is_text_form(content)) {
        values = defaults;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text(content, values, given);
        if (!errors.empty()) {
            report_text_errors(name, errors);
            error = "not a valid text form";
            return false;
        }
        return true;
    }
    FileCheck check;
    const bool loaded = std::strcmp(name, "-") == 0 ? load_bytes(content, error)
                                                    : load_settings_file(name, check, error);
    if (loaded) values = read_all_fields();
    return loaded;
}

bool refuse_to_write(const FileCheck& check, const WriteOptions& options) {
    const std::string reason = refusal_reason(check);
    if (reason.empty() || options.force) return false;
    trouble(settings_file_name, reason + " (--force writes it all the same)");
    return true;
}

int finish_write(const FileCheck& before, const FieldValues& old, const WriteOptions& options) {
    const std::vector<uint8_t> image = settings_image();
    const bool to_output = std::strcmp(settings_file_name, "-") == 0;
    const bool changes = before.state != FILE_READ || before.bytes != image;
    // With the file on standard output, the changed keys go to standard error.
    FILE* report = to_output ? stderr : stdout;
    if (options.verbose) {
        if (before.state != FILE_READ) {
            std::fprintf(report, "%s: new file\n", settings_file_name);
        } else {
            const FieldValues now = read_all_fields();
            for (int i = 0; i < FIELD_COUNT; ++i) {
                const Field& field = FIELDS[i];
                if (!field.key || old[size_t(i)] == now[size_t(i)]) continue;
                std::fprintf(report, "%s: %s -> %s\n", field.key,
                             format_value(field, old[size_t(i)]).c_str(),
                             format_value(field, now[size_t(i)]).c_str());
            }
        }
        std::fflush(report);
    }
    if (options.dry_run) return changes ? EXIT_DIFFERENT : EXIT_SAME;
    // A filter always passes the file on; a file that would not change is not written.
    if (!changes && !to_output) return EXIT_SAME;
    const int written = write_settings_file(image);
    if (written == EXIT_CHANGED) return EXIT_CHANGED;
    if (written != 0)
        return trouble(settings_file_name, std::string("can't write: ") + std::strerror(errno));
    return EXIT_SAME;
}

// Loads the file a writing command changes, refusing what the editor would warn about.
// A missing file counts as a new one when missing_is_new, else as an error.
bool open_target(FileCheck& check, FieldValues& old, const WriteOptions& options,
                 bool missing_is_new, int& status) {
    std::string error;
    if (std::strcmp(settings_file_name, "-") == 0 && !missing_is_new) {
        if (!load_settings_file(settings_file_name, check, error)) {
            status = trouble(settings_file_name, error);
            return false;
        }
    } else if (std::strcmp(settings_file_name, "-") == 0) {
        check = {}; // the output has no earlier state
        start_new_settings();
    } else {
        check = inspect_settings_file(settings_file_name);
        if (check.state == FILE_MISSING && !missing_is_new) {
            status = trouble(settings_file_name,
                             std::string(std::strerror(check.error)) + " (tamrkcfg new makes one)");
            return false;
        }
        if (refuse_to_write(check, options)) {
            status = EXIT_TROUBLE;
            return false;
        }
        if (check.state == FILE_UNREADABLE || check.state == FILE_NOT_REGULAR) {
            status = trouble(settings_file_name, refusal_reason(check));
            return false;
        }
        if (!load_settings_from(settings_file_name)) {
            status = trouble(settings_file_name, "name longer than 63 characters");
            return false;
        }
    }
    old = read_all_fields();
    return true;
}

// A value a person gave on the command line: a bare path is taken as typed, a quoted one
// as the text form writes it; either gets the editor's tidying.
std::string parse_typed(const Field& field, const std::string& text, std::string& value) {
    if (field.kind == FIELD_PATH && !text.starts_with("\"")) {
        const std::string path = tidy_typed_path(text);
        if (path.size() > 63) return "a path holds at most 63 characters";
        if (path.find('\0') != std::string::npos) return "a path can't hold a zero byte";
        value = path;
        return "";
    }
    return parse_value(field, text, true, value);
}
