// The findings of `check`, from the bytes the loader read.
#include "settings/file_check.h"

#include "settings/config_record.h"
#include "settings/field_table.h"
#include "settings/old_settings.h"
#include "settings/path_packing.h"
#include "settings/settings_text.h"
#include "settings/stored_fields.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace {

// Judges a settings file from its bytes alone and returns the oddities as key and message pairs.
// The version word picks the generation, which decides whether the check stops early and which
// layout the path strings are looked up in. The fields are then walked through the shared table,
// first for colors, alarms and unknown switch bits, then for paths. Everything after the version
// is read from a zero-filled image of fixed size, so short files need no bounds tests of their
// own.
constexpr uint16_t FIRST_OLD_VERSION = 2600;
constexpr uint16_t LAST_OLD_VERSION = 3020;

uint16_t version_of(const std::vector<uint8_t>& bytes) {
    return bytes.size() < 2 ? 0 : uint16_t(bytes[0] | bytes[1] << 8);
}

// digits is the least width, padded with zeros: 0x180 with 4 digits gives "0x0180".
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
    // Subtracted from a current offset word's position to get its place in this layout; 0 for the
    // current one.
    int shift;
};

// image must hold a full CONFIG_RECORD_SIZE bytes. Where a short file breaks off inside a string,
// the zero fill ends it, so no missing terminator is reported.
void check_paths(const uint8_t* image, const Layout& layout, std::vector<Finding>& findings) {
    for (const Field& field : std::span(FIELDS, size_t(FIELD_COUNT))) {
        if (field.kind != FIELD_PATH) continue;
        const int word = field.offset_word - layout.shift;
        const int offset = image[word] | image[word + 1] << 8;
        // The capture path is packed first, so 0 is its proper start and is still checked. For the
        // other paths 0 yields no finding.
        if (offset == 0 && field.offset_word != OFF_CAPTURE_OFFSET) continue;
        if (offset >= STRING_AREA_SIZE) {
            findings.push_back({field.key, "offset " + std::to_string(offset) +
                                               " outside the string area (the default is used)"});
            continue;
        }
        const uint8_t* start = image + layout.strings + offset;
        // Bounds the scan to this layout's record. In the current one offset 512 leaves 843 - (330
        // + 512) = 1 byte.
        const int room = layout.record_size - (layout.strings + offset);
        int length = 0;
        while (length < room && start[length] != 0) ++length;
        // Tested before the length limit, so an unterminated string gets this finding alone, even
        // when it runs past 63 characters.
        if (length == room)
            findings.push_back({field.key, "string without terminator (ends at the record's end)"});
        else if (length > MAX_PATH_CHARS)
            findings.push_back({field.key, "string of " + std::to_string(length) +
                                               " characters, longer than 63 (cut)"});
    }
}

// A file that ends before its fields do: the loader reads what is there and keeps a new
// record's bytes past the end (zero, the ring schedule as a reset leaves it), and a path
// whose string the end cuts as far as it goes (its default when nothing is left).
void check_length(const std::vector<uint8_t>& bytes, Generation generation,
                  std::vector<Finding>& findings) {
    const std::string end = "the file ends at byte " + std::to_string(bytes.size());
    if (generation == GENERATION_OLD) {
        if (bytes.size() < size_t(OLD_CONFIG_RECORD_SIZE))
            findings.push_back({"file", end + ", short of the 745 bytes of its generation: the "
                                              "fields past it read as zero"});
        return;
    }
    // A whole record ends where the record does (a string running into its end is
    // check_paths' finding).
    if (bytes.size() >= size_t(CONFIG_RECORD_SIZE)) return;
    const std::vector<StoredField> stored = stored_fields(bytes);
    if (bytes.size() < size_t(OFF_STRINGS)) {
        std::string first;
        int first_offset = CONFIG_RECORD_SIZE;
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (FIELDS[i].key && FIELDS[i].kind != FIELD_PATH && !stored[size_t(i)].whole &&
                FIELDS[i].offset < first_offset) {
                first = FIELDS[i].key;
                first_offset = FIELDS[i].offset;
            }
        findings.push_back({"file", end + ", before the string area at byte 330: " + first +
                                        " and the fields after it read as a new record holds "
                                        "them (zero; the ring schedule as reset), every path "
                                        "as its default"});
        return;
    }
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        const StoredField& field_stored = stored[size_t(i)];
        if (field_stored.whole) continue;
        if (field.kind == FIELD_PATH) {
            std::string read = field_stored.bytes.substr(0, size_t(MAX_PATH_CHARS));
            findings.push_back(
                {field.key, end + ", before the path's terminator: read as " +
                                (read.empty() ? "its default" : format_value(field, read))});
        } else if (field.kind == FIELD_AFTER_PATHS) {
            findings.push_back({field.key, end + ", before the byte after the paths: read as 00"});
        }
    }
}

} // namespace

std::vector<Finding> value_findings(const FieldValues& values) {
    std::vector<Finding> findings;
    for (int i = 0; i < FIELD_COUNT && size_t(i) < values.size(); ++i) {
        const Field& field = FIELDS[i];
        if (field.kind != FIELD_NUMBER || editor_shows(field, values[size_t(i)])) continue;
        findings.push_back({field.key, format_value(field, values[size_t(i)]) +
                                           " is wider than the editor's field, which shows " +
                                           shown_values(field) + " (it would show it cut)"});
    }
    return findings;
}

// The limits are inclusive and tested upwards: 3020 is old, 3021 and 3032 are current, 3033 is
// newer.
Generation file_generation(const std::vector<uint8_t>& bytes) {
    const uint16_t version = version_of(bytes);
    if (bytes.size() < 2 || version < FIRST_OLD_VERSION) return GENERATION_TOO_OLD;
    if (version <= LAST_OLD_VERSION) return GENERATION_OLD;
    if (version <= CURRENT_VERSION) return GENERATION_CURRENT;
    return GENERATION_NEWER;
}

std::vector<Finding> file_findings(const std::vector<uint8_t>& bytes, bool complete) {
    std::vector<Finding> findings;
    if (bytes.size() > CONFIG_RECORD_SIZE)
        findings.push_back({"file", (complete ? std::to_string(bytes.size())
                                              : "over " + std::to_string(bytes.size())) +
                                        " bytes, longer than 843 (the rest is not read)"});
    // The loader's view: a record of zeros past the end of a short file.
    uint8_t image[CONFIG_RECORD_SIZE] = {};
    std::memcpy(image, bytes.data(), bytes.size() < sizeof image ? bytes.size() : sizeof image);
    const Generation generation = file_generation(bytes);
    const std::string version = std::to_string(version_of(bytes));
    Layout layout = {OFF_STRINGS, CONFIG_RECORD_SIZE, 0};
    switch (generation) {
    case GENERATION_TOO_OLD:
        findings.push_back({"version", bytes.size() < 2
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
        } else if (field.kind == FIELD_ALARM && generation != GENERATION_OLD) {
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
    check_length(bytes, generation, findings);
    check_paths(image, layout, findings);
    return findings;
}
