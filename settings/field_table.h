// Every byte of the 843-byte record, once: which setting it belongs to, under which key
// the text form names it, and how its value is read from and stored into the working
// variables and the record. Text, validation and comparisons of settings go through this
// table alone.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum FieldKind : uint8_t {
    FIELD_DERIVED,     // computed by every save (version, word 12, path offsets); no key
    FIELD_COLOR,       // a color word: attribute in the low byte
    FIELD_SWITCH,      // one bit of session_flags, shown by the editor's value texts
    FIELD_OTHER_BITS,  // the bits of session_flags that no switch knows
    FIELD_NUMBER,      // a signed word
    FIELD_PATH,        // one of the eight paths, at most 63 characters
    FIELD_PLANE,       // one plane of a day: 48 bits, one per half hour
    FIELD_ALARM,       // a day's alarm type
    FIELD_RESERVED,    // bytes the editor keeps without using them
    FIELD_AFTER_PATHS, // the byte a save writes after the packed paths
};

struct Field {
    const char* key; // nullptr for FIELD_DERIVED
    FieldKind kind;
    // The bytes of the record the field stands for. A path's bytes lie wherever a save
    // packs it, so its entry holds its share of the string area in packing order (63
    // characters and a terminator); the byte after the paths holds the area's last byte.
    int16_t offset;
    int16_t width;
    // FIELD_SWITCH and FIELD_OTHER_BITS: the bits of the word at offset; 0 for the rest.
    uint16_t mask;
    // The working variable: uint16_t for colors, int16_t for numbers, char[64] for paths.
    void* variable;
    // FIELD_PATH: the record word that holds the path's offset into the string area.
    int16_t offset_word;
    // FIELD_SWITCH: the value texts while the bit is set and while it is clear.
    const char* when_set;
    const char* when_clear;
    const char* description;
};

extern const Field FIELDS[];
extern const int FIELD_COUNT;

// The session switches as the editor's session menu knows them.
constexpr uint16_t SWITCH_UPDATE_USER = 0x01;
constexpr uint16_t SWITCH_TIME_ADJUST = 0x02;
constexpr uint16_t SWITCH_CALLER_BLOCK = 0x04;
constexpr uint16_t SWITCH_NO_VERIFY_QUIT = 0x10;
constexpr uint16_t SWITCH_MOUSE = 0x20;
constexpr uint16_t SWITCH_SHELL_SWAP = 0x40;
constexpr uint16_t KNOWN_SWITCH_BITS = 0x77;

// The entry with this key, or nullptr.
const Field* find_field(std::string_view key);
int field_index(const Field& field);
// The keyed entries whose key is group or starts with group and a dot.
std::vector<const Field*> fields_in_group(std::string_view group);

// A field's value as raw bytes: a word little-endian, a switch as one byte 0 or 1, a
// path its characters, planes and reserved runs their bytes. Read from and stored into
// the working variables and config_record, as the editors do.
std::string read_field(const Field& field);
void store_field(const Field& field, const std::string& value);

// The value of every field, indexed like FIELDS (empty for the keyless entries).
using FieldValues = std::vector<std::string>;
FieldValues read_all_fields();
// Stores every keyed value in table order, so the byte after the paths lands after the
// paths as they end up.
void store_all_fields(const FieldValues& values);
