// The table of the record: every byte once, and reading and storing a field through the
// working variables and the record as the editors do.
#include "settings/field_table.h"

#include "settings/config_record.h"
#include "settings/path_packing.h"
#include "settings/working_vars.h"

#include <cstring>

// The entries stand in the order of the text form; a unit test proves that together they
// cover every bit of the record exactly once.

namespace {

// Describes the 843-byte record as one flat table and moves values between byte strings and the
// places where the settings live. Small builders fill an entry's slots by kind, and read_field and
// store_field switch on that kind to pick the place: a working variable, bits of session_flags or
// bytes of config_record. Callers find entries by key or group, or take the whole set as a vector
// parallel to the table. Table order matters, because where the byte after the paths is stored
// depends on the paths stored before it. Derived entries have no key, so lookups and bulk storing
// pass them over.
constexpr Field derived(int offset, int width, const char* description) {
    return {nullptr, FIELD_DERIVED, int16_t(offset), int16_t(width), 0, nullptr,
            0,       nullptr,       nullptr,         description};
}

// The variable comes in as uint16_t* but is held as void*, and read_field and store_field cast it
// back on the strength of FIELD_COLOR alone. The typed parameter makes the compiler reject a
// variable of another type here.
constexpr Field color(const char* key, int offset, uint16_t* variable, const char* description) {
    return {key, FIELD_COLOR, int16_t(offset), 2, 0, variable, 0, nullptr, nullptr, description};
}

// The texts describe the bit, not the feature: session.verify_quit has "no" for the set bit,
// because setting SWITCH_NO_VERIFY_QUIT turns the question off.
constexpr Field on_off(const char* key, uint16_t bit, const char* when_set, const char* when_clear,
                       const char* description) {
    return {key, FIELD_SWITCH, OFF_SESSION_FLAGS, 2,          bit, nullptr,
            0,   when_set,     when_clear,        description};
}

// Signed counterpart of color: the stored bytes FF FF end up as -1 in the variable.
constexpr Field number(const char* key, int offset, int16_t* variable, const char* description) {
    return {key, FIELD_NUMBER, int16_t(offset), 2, 0, variable, 0, nullptr, nullptr, description};
}

// share: the path's place in packing order (capture 0 ... help 7).
constexpr Field path(const char* key, int share, int offset_word, char* variable,
                     const char* description) {
    // The offset only accounts for bytes; the text itself is read and stored through variable.
    // Share 7 (help) gives 330 + 7 * 64 = 778 and ends at 841, just before the last byte of the
    // record.
    return {key,
            FIELD_PATH,
            int16_t(OFF_STRINGS + share * PATH_SIZE),
            PATH_SIZE,
            0,
            variable,
            int16_t(offset_word),
            nullptr,
            nullptr,
            description};
}

// Day 0 starts at byte 132 and day 6 at 132 + 6 * 16 = 228, so the week ends at 243, just before
// OFF_POLL_PERIOD.
constexpr int day_base(int day) {
    return OFF_SCHEDULE + day * DAY_SCHEDULE_SIZE;
}

// The fields that live in the record itself, with no working variable.
constexpr Field in_record(const char* key, FieldKind kind, int offset, int width,
                          const char* description) {
    // The variable is null, so kind must be one that read_field and store_field serve from the
    // record's bytes. A color, number or path kind here would make them dereference null.
    return {key,     kind, int16_t(offset), int16_t(width), 0,
            nullptr, 0,    nullptr,         nullptr,        description};
}

// The width is also the only value length store_field accepts for such a run.
constexpr Field kept(const char* key, int offset, int width) {
    return in_record(key, FIELD_RESERVED, offset, width, "bytes kept as they are");
}

// This is a macro because the keys are joined from adjacent string literals and one use must
// expand to four entries. Together they cover a day's 16 bytes: 0 to 5 page, 6 to 11 quiet, 12 and
// 13 reserved, 14 and 15 alarm.
#define DAY_FIELDS(name, day)                                                                      \
    in_record("schedule." name ".page", FIELD_PLANE, day_base(day), 6,                             \
              "half hours when callers may page, from midnight"),                                  \
        in_record("schedule." name ".quiet", FIELD_PLANE, day_base(day) + 6, 6,                    \
                  "the quiet-page bit of each half hour"),                                         \
        in_record("schedule." name ".alarm", FIELD_ALARM, day_base(day) + 14, 2,                   \
                  "the day's alarm sound"),                                                        \
        in_record("schedule." name ".reserved", FIELD_RESERVED, day_base(day) + 12, 2,             \
                  "the day's word the editor keeps (6 after a reset)")

} // namespace

// An entry's position is also its index in FieldValues, so adding or moving an entry changes what
// an index means. The mask of session.other_bits is the complement of the known switches, 0xFF88
// for 0x77; a new switch needs its bit in KNOWN_SWITCH_BITS, or two entries would claim it.
const Field FIELDS[] = {
    color("colors.menu.border", OFF_BORDER_COLOR, &border_color, "box frames"),
    color("colors.menu.normal", OFF_NORMAL_COLOR, &normal_color, "normal menu text"),
    color("colors.menu.highlight", OFF_HIGHLIGHT_COLOR, &highlight_color,
          "highlighted text and hot keys"),
    color("colors.menu.bar_on", OFF_BAR_ON_COLOR, &bar_on_color, "the select bar"),
    color("colors.menu.bar_off", OFF_BAR_OFF_COLOR, &bar_off_color, "the chosen item"),
    color("colors.chat.sysop_text", OFF_SYSOP_TEXT_COLOR, &sysop_text_color,
          "the sysop's chat text"),
    color("colors.chat.caller_text", OFF_CALLER_TEXT_COLOR, &caller_text_color,
          "the caller's chat text"),
    color("colors.chat.label", OFF_LABEL_COLOR, &label_color, "labels"),
    color("colors.chat.info", OFF_INFO_COLOR, &info_color, "information bars"),
    color("colors.chat.mtasker", OFF_MTASKER_COLOR, &mtasker_color, "the multitasker's name"),
    color("colors.reserved_a", OFF_RESERVED_COLOR_A, &reserved_color_a,
          "a color word the editor keeps without showing it"),
    color("colors.reserved_b", OFF_RESERVED_COLOR_B, &reserved_color_b,
          "a color word the editor keeps without showing it"),

    on_off("session.time_adjust", SWITCH_TIME_ADJUST, "auto", "manual",
           "chat time added back to the caller on exit"),
    on_off("session.update_user", SWITCH_UPDATE_USER, "auto", "manual",
           "the LASTUSER file written on exit"),
    on_off("session.caller_ring", SWITCH_CALLER_BLOCK, "blocked", "open",
           "global caller block, over the ring schedule"),
    on_off("session.verify_quit", SWITCH_NO_VERIFY_QUIT, "no", "yes",
           "Alt Q in Tamrik asks before it exits"),
    on_off("session.mouse", SWITCH_MOUSE, "yes", "no", "the mouse is used"),
    on_off("session.shell_swap", SWITCH_SHELL_SWAP, "yes", "no",
           "Tamrik swaps itself out of memory for a shell"),
    {"session.other_bits", FIELD_OTHER_BITS, OFF_SESSION_FLAGS, 2, uint16_t(~KNOWN_SWITCH_BITS),
     nullptr, 0, nullptr, nullptr, "switch bits no switch knows, kept as they are"},
    number("session.poll_period", OFF_POLL_PERIOD, &poll_period,
           "seconds between scans of the status directory"),
    number("session.blank_minutes", OFF_BLANK_MINUTES, &blank_minutes,
           "minutes of inactivity before the screen blanks (0: never)"),

    DAY_FIELDS("sunday", 0),
    DAY_FIELDS("monday", 1),
    DAY_FIELDS("tuesday", 2),
    DAY_FIELDS("wednesday", 3),
    DAY_FIELDS("thursday", 4),
    DAY_FIELDS("friday", 5),
    DAY_FIELDS("saturday", 6),

    path("files.abort", 1, OFF_ABORT_OFFSET, abort_path, "the ABORT file"),
    path("files.block", 6, OFF_BLOCK_OFFSET, block_path, "the BLOCK file of unwanted callers"),
    path("files.capture", 0, OFF_CAPTURE_OFFSET, capture_path,
         "the activity and conversation capture file"),
    path("files.help", 7, OFF_HELP_OFFSET, help_path, "the main help file"),
    number("files.task_number", OFF_TASK_NUMBER, &task_number, "the default task number"),
    path("files.lastus", 3, OFF_LASTUS_OFFSET, lastus_path, "the LASTUS##.DAT file(s)"),
    path("files.opus", 5, OFF_OPUS_OFFSET, opus_dir, "the main Opus directory"),
    path("files.prm", 2, OFF_PRM_OFFSET, prm_path, "the compiled Opus PRM file"),
    path("files.status", 4, OFF_STATUS_OFFSET, status_dir, "the Opus status directory"),

    kept("reserved.28", 28, 16),
    kept("reserved.44", 44, 16),
    kept("reserved.60", 60, 16),
    kept("reserved.76", 76, 16),
    kept("reserved.92", 92, 16),
    kept("reserved.108", 108, 16),
    kept("reserved.124", 124, 6),
    kept("reserved.250", 250, 16),
    kept("reserved.266", 266, 16),
    kept("reserved.282", 282, 16),
    kept("reserved.298", 298, 16),
    // Last, so that it is stored after the paths it follows.
    in_record("reserved.after_paths", FIELD_AFTER_PATHS, CONFIG_RECORD_SIZE - 1, 1,
              "the byte a save writes after the packed paths"),

    derived(OFF_VERSION, 2, "the version: every save writes 3032"),
    derived(OFF_RESERVED_COLOR_C, 2, "a color word every save writes as 0"),
    derived(OFF_HELP_OFFSET, 2, "where the help path starts in the string area"),
    derived(OFF_BLOCK_OFFSET, 2, "where the block path starts"),
    derived(OFF_OPUS_OFFSET, 2, "where the Opus directory starts"),
    derived(OFF_STATUS_OFFSET, 2, "where the status directory starts"),
    derived(OFF_PRM_OFFSET, 2, "where the PRM path starts"),
    derived(OFF_LASTUS_OFFSET, 2, "where the LASTUS path starts"),
    derived(OFF_CAPTURE_OFFSET, 2, "where the capture path starts (always 0)"),
    derived(OFF_ABORT_OFFSET, 2, "where the abort path starts"),
};

// The header declares FIELDS without a size, so other sources can't apply sizeof to it and need
// this count to bound their loops.
const int FIELD_COUNT = int(sizeof FIELDS / sizeof FIELDS[0]);

// A linear search for an exact, case-sensitive match. The null test must come before the
// comparison, since a string_view can't be made from a null pointer.
const Field* find_field(std::string_view key) {
    for (const Field& field : FIELDS)
        if (field.key && key == field.key) return &field;
    return nullptr;
}

// Works by address, so the argument must be an element of FIELDS itself, such as find_field
// returns, and not a copy of one.
int field_index(const Field& field) {
    return int(&field - FIELDS);
}

// The pointers lead into the static table and come in table order. An empty group finds nothing,
// because no key starts with a dot.
std::vector<const Field*> fields_in_group(std::string_view group) {
    std::vector<const Field*> found;
    for (const Field& field : FIELDS) {
        if (!field.key) continue;
        const std::string_view key = field.key;
        // The size test keeps key[group.size()] inside the key. The dot test makes "colors.menu"
        // match "colors.menu.border" while "colors.men" matches nothing.
        if (key == group ||
            (key.size() > group.size() && key.starts_with(group) && key[group.size()] == '.'))
            found.push_back(&field);
    }
    return found;
}

namespace {

// The low byte goes first: 3032 is 0x0BD8 and becomes D8 0B. Either byte may be zero, so the
// result must be handled by its size and not as a C string.
std::string word_bytes(uint16_t word) {
    return std::string{char(word & 0xFF), char(word >> 8)};
}

// Without the uint8_t casts a signed char of 0x80 would widen to a negative number and flood the
// high byte. A value shorter than two bytes counts as 0, and bytes past the second are ignored.
uint16_t bytes_word(const std::string& value) {
    if (value.size() < 2) return 0;
    return uint16_t(uint8_t(value[0]) | uint8_t(value[1]) << 8);
}

// Makes a zeroed record with a reset schedule when there is none, so fields can be read and stored
// before a load. config_record keeps the ownership, and reset_config_record_state invalidates
// references taken from here.
ConfigRecord& record() {
    if (!config_record) {
        config_record = new ConfigRecord;
        std::memset(config_record->bytes, 0, sizeof config_record->bytes);
        reset_schedule(*config_record);
    }
    return *config_record;
}

// Where a save will put the byte after the paths: just past the paths as they stand.
int after_paths_offset() {
    // Each path counts its characters and one terminator. Eight empty paths give 330 + 8 = 338,
    // eight full ones 330 + 8 * 64 = 842, the last byte of the record, so the result can index it.
    int n = 0;
    for (const PathSetting& path : PATH_SETTINGS) n += int(strnlen(path.value, MAX_PATH_CHARS)) + 1;
    return OFF_STRINGS + n;
}

} // namespace

std::string read_field(const Field& field) {
    // This runs for every kind, so even reading a color allocates the record if there is none.
    const ConfigRecord& rec = record();
    switch (field.kind) {
    case FIELD_DERIVED:
        return {};
    case FIELD_COLOR:
        return word_bytes(*static_cast<const uint16_t*>(field.variable));
    case FIELD_SWITCH:
        // The byte is 1 or 0 whatever the bit's position in the word, so switch values compare
        // equal by state.
        return std::string(1, (session_flags & field.mask) ? '\1' : '\0');
    case FIELD_OTHER_BITS:
        return word_bytes(session_flags & field.mask);
    case FIELD_NUMBER:
        return word_bytes(uint16_t(*static_cast<const int16_t*>(field.variable)));
    case FIELD_PATH: {
        const char* text = static_cast<const char*>(field.variable);
        return std::string(text, strnlen(text, MAX_PATH_CHARS));
    }
    case FIELD_PLANE:
    case FIELD_ALARM:
    case FIELD_RESERVED:
        return std::string(reinterpret_cast<const char*>(rec.bytes + field.offset),
                           size_t(field.width));
    case FIELD_AFTER_PATHS:
        // The position follows the current path lengths, so editing a path can change which byte
        // is read here.
        return std::string(1, char(rec.bytes[after_paths_offset()]));
    }
    return {};
}

// Nothing is reported for a value of the wrong size, and the kinds differ: short words become 0,
// an empty switch value clears the bit, long paths are cut, and raw bytes of another width are
// ignored.
void store_field(const Field& field, const std::string& value) {
    ConfigRecord& rec = record();
    switch (field.kind) {
    case FIELD_DERIVED:
        return;
    case FIELD_COLOR:
        *static_cast<uint16_t*>(field.variable) = bytes_word(value);
        return;
    case FIELD_SWITCH:
        if (!value.empty() && value[0])
            session_flags |= field.mask;
        else
            session_flags &= uint16_t(~field.mask);
        return;
    case FIELD_OTHER_BITS:
        // Only bits under the mask change: with flags 0x0025, mask 0xFF88 and a value of 0xFFFF
        // the result is 0xFFAD, and the known switches stay as they were.
        session_flags = uint16_t((session_flags & ~field.mask) | (bytes_word(value) & field.mask));
        return;
    case FIELD_NUMBER:
        *static_cast<int16_t*>(field.variable) = int16_t(bytes_word(value));
        return;
    case FIELD_PATH: {
        char* text = static_cast<char*>(field.variable);
        const size_t length = value.size() < MAX_PATH_CHARS ? value.size() : MAX_PATH_CHARS;
        // Clearing the whole buffer first removes the tail of a longer old path and leaves the
        // terminator, since at most 63 of the 64 bytes are copied.
        std::memset(text, 0, PATH_SIZE);
        std::memcpy(text, value.data(), length);
        return;
    }
    case FIELD_PLANE:
    case FIELD_ALARM:
    case FIELD_RESERVED:
        // A longer value would run into the next field and a shorter one would leave a mix of old
        // and new bytes.
        if (value.size() == size_t(field.width))
            std::memcpy(rec.bytes + field.offset, value.data(), value.size());
        return;
    case FIELD_AFTER_PATHS:
        if (!value.empty()) rec.bytes[after_paths_offset()] = uint8_t(value[0]);
        return;
    }
}

// Keyless entries still take a slot, an empty string, which keeps the indexes in step with FIELDS.
FieldValues read_all_fields() {
    FieldValues values(static_cast<size_t>(FIELD_COUNT));
    for (int i = 0; i < FIELD_COUNT; ++i) values[size_t(i)] = read_field(FIELDS[i]);
    return values;
}

// A shorter vector stores only the leading fields, and surplus values are ignored.
void store_all_fields(const FieldValues& values) {
    for (int i = 0; i < FIELD_COUNT && size_t(i) < values.size(); ++i)
        if (FIELDS[i].key) store_field(FIELDS[i], values[size_t(i)]);
}
