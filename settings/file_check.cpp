#include "settings/file_check.h"

#include "settings/config_record.h"
#include "settings/field_table.h"
#include "settings/old_settings.h"
#include "settings/path_packing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t FIRST_OLD_VERSION = 2600;
constexpr uint16_t LAST_OLD_VERSION = 3020;

void classify(FileCheck& check) {
    if (check.bytes.size() >= 2) check.version = uint16_t(check.bytes[0] | check.bytes[1] << 8);
    if (check.bytes.size() < 2 || check.version < FIRST_OLD_VERSION)
        check.generation = GENERATION_TOO_OLD;
    else if (check.version <= LAST_OLD_VERSION)
        check.generation = GENERATION_OLD;
    else if (check.version <= CURRENT_VERSION)
        check.generation = GENERATION_CURRENT;
    else
        check.generation = GENERATION_NEWER;
}

std::string hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Where a layout keeps its string area and its offset words: the current one, or the
// older one, whose offset words and strings lie 98 bytes earlier in a 745-byte record.
struct Layout {
    int strings;
    int record_size;
    int shift;
};

void check_paths(const uint8_t* image, const Layout& layout, std::vector<Finding>& findings) {
    for (const Field& field : std::span(FIELDS, size_t(FIELD_COUNT))) {
        if (field.kind != FIELD_PATH) continue;
        const int word = field.offset_word - layout.shift;
        const int offset = image[word] | image[word + 1] << 8;
        if (offset == 0 && field.offset_word != OFF_CAPTURE_OFFSET) continue;
        if (offset >= STRING_AREA_SIZE) {
            findings.push_back({field.key, "offset " + std::to_string(offset) +
                                               " outside the string area (the default is used)"});
            continue;
        }
        const uint8_t* start = image + layout.strings + offset;
        const int room = layout.record_size - (layout.strings + offset);
        int length = 0;
        while (length < room && start[length] != 0) ++length;
        if (length == room)
            findings.push_back({field.key, "string without terminator (ends at the record's end)"});
        else if (length > MAX_PATH_CHARS)
            findings.push_back({field.key, "string of " + std::to_string(length) +
                                               " characters, longer than 63 (cut)"});
    }
}

} // namespace

FileCheck inspect_settings_file(const char* path) {
    FileCheck check;
    // Not blocking, as the loader opens it, so that a pipe can't hold the program.
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        check.error = errno;
        check.state = errno == ENOENT ? FILE_MISSING : FILE_UNREADABLE;
        return check;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        check.error = errno;
        check.state = FILE_NOT_REGULAR;
        close(fd);
        return check;
    }
    check.size = info.st_size;
    check.bytes.resize(CONFIG_RECORD_SIZE + 1);
    size_t count = 0;
    while (count < check.bytes.size()) {
        const ssize_t got = read(fd, check.bytes.data() + count, check.bytes.size() - count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            check.error = errno;
            check.state = FILE_UNREADABLE;
            close(fd);
            return check;
        }
        if (got == 0) break;
        count += size_t(got);
    }
    close(fd);
    check.bytes.resize(count);
    if (off_t(count) > check.size) check.size = off_t(count);
    check.state = FILE_READ;
    classify(check);
    return check;
}

FileCheck inspect_settings_bytes(const std::vector<uint8_t>& bytes) {
    FileCheck check;
    check.state = FILE_READ;
    check.size = off_t(bytes.size());
    check.bytes = bytes;
    classify(check);
    return check;
}

std::string refusal_reason(const FileCheck& check) {
    switch (check.state) {
    case FILE_MISSING:
        return "";
    case FILE_UNREADABLE:
        return std::string("can't be read: ") + std::strerror(check.error);
    case FILE_NOT_REGULAR:
        return "not a regular file";
    case FILE_READ:
        break;
    }
    if (check.size > CONFIG_RECORD_SIZE)
        return std::to_string(check.size) + " bytes, longer than a settings file (843)";
    switch (check.generation) {
    case GENERATION_TOO_OLD:
        return "version " + std::to_string(check.version) +
               " is older than 2600: its settings would be abandoned";
    case GENERATION_OLD:
        return "version " + std::to_string(check.version) +
               " is an older generation: converting it resets the ring schedule";
    case GENERATION_NEWER:
        return "version " + std::to_string(check.version) + " is newer than this program (" +
               std::to_string(CURRENT_VERSION) + ")";
    case GENERATION_CURRENT:
        break;
    }
    return "";
}

std::vector<Finding> file_findings(const FileCheck& check) {
    std::vector<Finding> findings;
    if (check.state != FILE_READ) return findings;
    if (check.size > CONFIG_RECORD_SIZE)
        findings.push_back({"file", std::to_string(check.size) +
                                        " bytes, longer than 843 (the rest is not read)"});
    // The loader's view: a record of zeros past the end of a short file.
    uint8_t image[CONFIG_RECORD_SIZE] = {};
    std::memcpy(image, check.bytes.data(),
                check.bytes.size() < sizeof image ? check.bytes.size() : sizeof image);
    const std::string version = std::to_string(check.version);
    Layout layout = {OFF_STRINGS, CONFIG_RECORD_SIZE, 0};
    switch (check.generation) {
    case GENERATION_TOO_OLD:
        findings.push_back({"version", check.bytes.size() < 2
                                           ? "no version word: the file is abandoned on load"
                                           : version + " too old: the file is abandoned on load"});
        return findings;
    case GENERATION_OLD:
        findings.push_back({"version", "older generation " + version +
                                           ", converted on load (the ring schedule is reset)"});
        layout = {OLD_OFF_STRINGS, OLD_CONFIG_RECORD_SIZE, OLD_LAYOUT_SHIFT};
        break;
    case GENERATION_NEWER:
        findings.push_back({"version", version + " newer than this program (" +
                                           std::to_string(CURRENT_VERSION) + ")"});
        break;
    case GENERATION_CURRENT:
        break;
    }
    for (const Field& field : std::span(FIELDS, size_t(FIELD_COUNT))) {
        if (field.kind == FIELD_COLOR) {
            const unsigned word = image[field.offset] | image[field.offset + 1] << 8;
            if (word > 0xFF)
                findings.push_back({field.key, "color word " + hex(word, 4) + " above 0xFF"});
        } else if (field.kind == FIELD_ALARM && check.generation != GENERATION_OLD) {
            const unsigned alarm = image[field.offset] | image[field.offset + 1] << 8;
            if (alarm > 3)
                findings.push_back(
                    {field.key, "alarm type " + std::to_string(alarm) + " outside 0 to 3"});
        } else if (field.kind == FIELD_OTHER_BITS) {
            const unsigned flags = image[field.offset] | image[field.offset + 1] << 8;
            if (flags & field.mask)
                findings.push_back(
                    {field.key, "bits " + hex(flags & field.mask, 4) + " that no switch knows"});
        }
    }
    check_paths(image, layout, findings);
    return findings;
}
