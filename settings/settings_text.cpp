// Writing and reading the text form: each kind of value in the editor's words, the
// sections and ruler of a dump, and the line reader with its errors.
#include "settings/settings_text.h"

#include "settings/config_record.h"
#include "settings/path_packing.h"
#include "settings/typed_path.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The index is the 4-bit color number, so the order can't change: value_comment looks names up by
// it and color_index returns it. Names stay lower case because same_words folds only the text it
// is given, not the name it is compared with.
constexpr const char* COLOR_NAMES[16] = {"black",     "blue",          "green",       "cyan",
                                         "red",       "magenta",       "brown",       "light gray",
                                         "dark gray", "light blue",    "light green", "light cyan",
                                         "light red", "light magenta", "yellow",      "white"};
// Indexed by the stored alarm word, and in lower case for same_words. A fifth name would need
// MAX_ALARM raised with it.
constexpr const char* ALARM_NAMES[4] = {"bells", "phone", "flynt", "dive"};
constexpr int MAX_COLOR = 0xFF;
constexpr int MAX_ALARM = 3;

// Schedule lines are padded to the longest schedule key so that the ruler, written once
// above them, stands over every day's 48 characters.
constexpr int SCHEDULE_KEY_WIDTH = 27; // "schedule.wednesday.reserved"
// Read downwards: two columns make an hour, with its tens digit in the second row and its units in
// the third. The first column is 12 AM and column 20, counting from 0, is 10 AM.
constexpr const char* RULER[3] = {
    "         AM                      PM",
    "1                   1 1 1                   1 1",
    "2 1 2 3 4 5 6 7 8 9 0 1 2 1 2 3 4 5 6 7 8 9 0 1",
};

// A heading of the dump, put above the first field written from first_key on.
struct Section {
    const char* first_key;
    const char* comment;
};
// Each first_key must equal a key of the field table exactly, or its heading is not written. Where
// a heading falls depends on the order of FIELDS, not on the order here.
constexpr Section SECTIONS[] = {
    {"colors.menu.border", "# Menu colors: 0x1F or \"white on blue\" (foreground on background)"},
    {"colors.chat.sysop_text", "# Chat colors"},
    {"colors.reserved_a", "# Color words the editor keeps without showing them"},
    {"session.time_adjust", "# Session control"},
    {"schedule.sunday.page",
     "# Ring schedule: one character per half hour from midnight, x set and . clear"},
    {"files.abort", "# Files and paths: quoted; %XX stands for a control character, a byte\n"
                    "# above 126, \" or %"},
    {"reserved.28", "# Bytes the editor keeps without using them, by record offset"},
};

// Low byte first: the bytes 34 12 give 0x1234. The uint8_t casts keep a byte above 0x7F from being
// sign-extended over the other one. A value shorter than two bytes reads as 0.
uint16_t word_of(const std::string& value) {
    if (value.size() < 2) return 0;
    return uint16_t(uint8_t(value[0]) | uint8_t(value[1]) << 8);
}

// The inverse of word_of; bits above the low 16 are dropped.
std::string word_value(unsigned word) {
    return std::string{char(word & 0xFF), char((word >> 8) & 0xFF)};
}

// digits is a minimum width. The buffer has room for "0x", five digits and the terminator, enough
// for any 16-bit word.
std::string hex_word(unsigned word, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, word);
    return text;
}

// Single spaces between pairs and none at the ends, a form that parse_bytes reads back.
std::string hex_bytes(const std::string& value) {
    std::string text;
    char pair[4];
    for (size_t i = 0; i < value.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", unsigned(uint8_t(value[i])));
        text += pair;
    }
    return text;
}

// Escaping the quote as %22 lets value_part take the next quote it meets as the end of the path,
// and escaping % itself keeps the text reversible: 50% becomes "50%25".
std::string quoted_path(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '%') {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", unsigned(byte));
            text += escape;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Half hour k is bit k % 8 of byte k / 8, lowest bit first: 08:30 is k = 17, so bit 1 of byte 2.
// The value must hold all six bytes, since its length is not checked here.
std::string plane_text(const std::string& value) {
    std::string text;
    for (int k = 0; k < HALF_HOURS_PER_DAY; ++k)
        text += (uint8_t(value[size_t(k / 8)]) >> (k % 8) & 1) ? 'x' : '.';
    return text;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return is dropped here so that lines ending in CR LF read like those ending in
    // LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Only a is folded to lower case, so b must already be lower case or it can't match. Folding
// covers A to Z alone and does not depend on the locale.
bool same_words(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x" and one to four hex digits.
bool parse_hex_word(std::string_view text, unsigned& word) {
    // At most six characters means at most four digits, so the result fits 16 bits. When a later
    // digit is bad, word has already been changed; callers use it only on success.
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    word = 0;
    for (const char c : text.substr(2)) {
        const int digit = hex_digit(c);
        if (digit < 0) return false;
        word = word * 16 + unsigned(digit);
    }
    return true;
}

// A decimal number with an optional minus sign, within [low, high].
bool parse_decimal(std::string_view text, long low, long high, long& number) {
    // from_chars skips no blanks and reports a number too large for long as an error. Comparing
    // end with the end of the text refuses trailing characters, as in "12x".
    if (text.empty() || text[0] == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number >= low &&
           number <= high;
}

// Trims the name first, so extra blanks around "on" do no harm. Returns -1 for an unknown name.
int color_index(std::string_view name) {
    for (int i = 0; i < 16; ++i)
        if (same_words(trim(name), COLOR_NAMES[i])) return i;
    return -1;
}

// Takes a hex word or two color names. Like the other parsers here, it returns an empty string on
// success, or else the message to show, with value left as it was.
std::string parse_color(std::string_view text, bool typed, std::string& value) {
    unsigned word = 0;
    if (!parse_hex_word(text, word)) {
        size_t on = std::string_view::npos;
        // Writing the bound as i + 4 <= size keeps it from wrapping on texts shorter than four
        // characters.
        for (size_t i = 0; i + 4 <= text.size(); ++i)
            if (same_words(text.substr(i, 4), " on ")) on = i;
        const int fg = on == std::string_view::npos ? -1 : color_index(text.substr(0, on));
        const int bg = on == std::string_view::npos ? -1 : color_index(text.substr(on + 4));
        if (fg < 0 || bg < 0) return "not a color: give 0x00 to 0xFF or \"white on blue\"";
        // Background in the high four bits, foreground in the low: "white on blue" is 1 * 16 + 15
        // = 0x1F.
        word = unsigned(bg * 16 + fg);
    }
    // Only a typed color is held to 0xFF. The text form may carry a larger word, which
    // format_value writes with four digits, so that a dump of such a record can be read back.
    if (typed && word > MAX_COLOR) return "a color lies between 0x00 and 0xFF";
    value = word_value(word);
    return "";
}

// Expects the text as value_part leaves it, with the closing quote as its last character.
std::string parse_path(std::string_view text, bool typed, std::string& value) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return "a path is written in double quotes";
    std::string path;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const auto byte = uint8_t(c);
        if (c == '%') {
            // In a cut-off escape such as "%4" the second digit tested is the closing quote, which
            // hex_digit refuses.
            const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) return "% must be followed by two hex digits";
            // Stored paths end at a zero byte, so a zero inside one would cut it short.
            if (high == 0 && low == 0) return "a path can't hold %00";
            path += char(high * 16 + low);
            i += 2;
        } else if (byte < 0x20 || byte > 0x7E || c == '"') {
            char message[64];
            std::snprintf(message, sizeof message, "byte 0x%02X must be written %%%02X",
                          unsigned(byte), unsigned(byte));
            return message;
        } else {
            path += c;
        }
    }
    // Tidying comes before the length test, so the limit applies to the path that would be stored.
    // An escape counts as the one byte it stands for, not as three characters.
    if (typed) path = tidy_typed_path(path);
    if (path.size() > size_t(MAX_PATH_CHARS)) return "a path holds at most 63 characters";
    value = path;
    return "";
}

// The inverse of plane_text. Only a lower-case x sets a bit, and the plane is built aside so that
// a bad character leaves value alone.
std::string parse_plane(std::string_view text, std::string& value) {
    if (text.size() != size_t(HALF_HOURS_PER_DAY))
        return "a day is 48 characters, x or ., one per half hour";
    std::string plane(6, '\0');
    for (int k = 0; k < HALF_HOURS_PER_DAY; ++k) {
        if (text[size_t(k)] == 'x')
            plane[size_t(k / 8)] = char(uint8_t(plane[size_t(k / 8)]) | 1 << (k % 8));
        else if (text[size_t(k)] != '.')
            return "a day is 48 characters, x or ., one per half hour";
    }
    value = plane;
    return "";
}

std::string parse_bytes(std::string_view text, int width, std::string& value) {
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const int high = hex_digit(text[i]);
        const int low = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        // A pair must be followed by a blank or the end, so run-together digits such as 0F10 are
        // refused rather than split.
        const bool ends = i + 2 >= text.size() || text[i + 2] == ' ' || text[i + 2] == '\t';
        if (high < 0 || low < 0 || !ends) return "bytes are written as hex pairs such as 0F";
        bytes += char(high * 16 + low);
        i += 2;
    }
    if (bytes.size() != size_t(width)) return "expected " + std::to_string(width) + " bytes";
    value = bytes;
    return "";
}

// Besides the names it takes a number: 0 to 3 when typed, any 16-bit word from the text form,
// because format_value writes an alarm without a name as its decimal number.
std::string parse_alarm(std::string_view text, bool typed, std::string& value) {
    for (int i = 0; i <= MAX_ALARM; ++i)
        if (same_words(text, ALARM_NAMES[i])) {
            value = word_value(unsigned(i));
            return "";
        }
    long number = 0;
    if (!parse_decimal(text, 0, typed ? MAX_ALARM : 0xFFFF, number))
        return "an alarm is bells, phone, flynt or dive";
    value = word_value(unsigned(number));
    return "";
}

// The value text without its trailing comment: a path ends at its closing quote.
std::string_view value_part(const Field& field, std::string_view text) {
    text = trim(text);
    if (field.kind == FIELD_PATH && !text.empty() && text[0] == '"') {
        // The search for the closing quote comes before any look for a comment, so a # inside the
        // quotes belongs to the path. With no closing quote, or with other text after it, the
        // whole text is returned and parse_path reports the error.
        const size_t close = text.find('"', 1);
        if (close == std::string_view::npos) return text;
        const std::string_view rest = trim(text.substr(close + 1));
        if (rest.empty() || rest[0] == '#') return text.substr(0, close + 1);
        return text;
    }
    const size_t hash = text.find('#');
    return trim(hash == std::string_view::npos ? text : text.substr(0, hash));
}

// Only schedule keys are padded, to line their values up under the ruler; a longer key is left
// whole.
std::string padded_key(const Field& field) {
    std::string key = field.key;
    if (key.starts_with("schedule.") && key.size() < size_t(SCHEDULE_KEY_WIDTH))
        key.resize(size_t(SCHEDULE_KEY_WIDTH), ' ');
    return key;
}

} // namespace

// Writes a value so that parse_value, with typed false, reads the same bytes back. That includes
// words the editor has no name for, so a change to a form here needs its match there.
std::string format_value(const Field& field, const std::string& value) {
    switch (field.kind) {
    case FIELD_DERIVED:
        return "";
    case FIELD_COLOR: {
        const unsigned word = word_of(value);
        // Four digits mark a word that is no color: 0x1F but 0x0100.
        return hex_word(word, word > MAX_COLOR ? 4 : 2);
    }
    case FIELD_SWITCH:
        return !value.empty() && value[0] ? field.when_set : field.when_clear;
    case FIELD_OTHER_BITS:
        return hex_word(word_of(value), 4);
    case FIELD_NUMBER:
        // The cast brings back the sign: the bytes FF FF are -1, not 65535.
        return std::to_string(int16_t(word_of(value)));
    case FIELD_PATH:
        return quoted_path(value);
    case FIELD_PLANE:
        return plane_text(value);
    case FIELD_ALARM: {
        const unsigned alarm = word_of(value);
        return alarm <= MAX_ALARM ? ALARM_NAMES[alarm] : std::to_string(alarm);
    }
    case FIELD_RESERVED:
    case FIELD_AFTER_PATHS:
        return hex_bytes(value);
    }
    return "";
}

std::string value_comment(const Field& field, const std::string& value) {
    if (field.kind != FIELD_COLOR) return "";
    const unsigned word = word_of(value);
    // Must come before the lookup below, where a larger word would index past the 16 names.
    if (word > MAX_COLOR) return "not a color: above 0xFF";
    return std::string(COLOR_NAMES[word & 15]) + " on " + COLOR_NAMES[word >> 4];
}

// With typed true the value came from a person and is held to stricter limits for colors and
// alarms, and a path is tidied; with false it is taken as the text form gives it. Returns an empty
// string on success; on an error value is unchanged.
std::string parse_value(const Field& field, std::string_view text, bool typed, std::string& value) {
    text = value_part(field, text);
    switch (field.kind) {
    case FIELD_DERIVED:
        return "computed by every save; it can't be set";
    case FIELD_COLOR:
        return parse_color(text, typed, value);
    case FIELD_SWITCH:
        if (same_words(text, field.when_set)) {
            value = std::string(1, '\1');
            return "";
        }
        if (same_words(text, field.when_clear)) {
            // One zero byte, not an empty string: fields are compared byte for byte, and the two
            // would count as different.
            value = std::string(1, '\0');
            return "";
        }
        return std::string("expected ") + field.when_clear + " or " + field.when_set;
    case FIELD_OTHER_BITS: {
        unsigned word = 0;
        if (!parse_hex_word(text, word)) return "expected a hex word such as 0x0008";
        // Bits outside the field's mask are refused rather than dropped, so the user learns that
        // they are set through other keys.
        if (word & ~unsigned(field.mask)) return "bits 0x0077 are the named switches";
        value = word_value(word);
        return "";
    }
    case FIELD_NUMBER: {
        long number = 0;
        if (!parse_decimal(text, INT16_MIN, INT16_MAX, number))
            return "expected a whole number from -32768 to 32767";
        // Through int16_t to uint16_t, so that -1 is stored as 0xFFFF.
        value = word_value(unsigned(uint16_t(int16_t(number))));
        return "";
    }
    case FIELD_PATH:
        return parse_path(text, typed, value);
    case FIELD_PLANE:
        return parse_plane(text, value);
    case FIELD_ALARM:
        return parse_alarm(text, typed, value);
    case FIELD_RESERVED:
    case FIELD_AFTER_PATHS:
        return parse_bytes(text, field.width, value);
    }
    return "unknown field";
}

namespace {

// The widest numbers the editor's fields show: 99 and -9 in two cells.
int largest_shown() {
    // One 9 per cell: two cells give 9 * 10 + 9 = 99.
    int largest = 9;
    for (int i = 1; i < NUMBER_FIELD_CELLS; ++i) largest = largest * 10 + 9;
    return largest;
}

int smallest_shown() {
    // The minus sign takes a cell, which leaves one digit fewer: -(99 / 10) = -9.
    return -(largest_shown() / 10);
}

} // namespace

// False for a value that can be stored but that the editor's field can't show. Its limits are the
// ones shown_values puts into words, so the two must change together.
bool editor_shows(const Field& field, const std::string& value) {
    switch (field.kind) {
    case FIELD_NUMBER: {
        const int number = int16_t(word_of(value));
        return number >= smallest_shown() && number <= largest_shown();
    }
    case FIELD_COLOR:
        return word_of(value) <= MAX_COLOR;
    case FIELD_ALARM:
        return word_of(value) <= MAX_ALARM;
    default:
        return true;
    }
}

std::string shown_values(const Field& field) {
    switch (field.kind) {
    case FIELD_NUMBER:
        return std::to_string(smallest_shown()) + " to " + std::to_string(largest_shown());
    case FIELD_COLOR:
        return "0x00 to 0xFF";
    case FIELD_ALARM:
        return "bells, phone, flynt or dive";
    default:
        return "";
    }
}

std::string write_text(const FieldValues& values, const FieldValues* defaults) {
    std::string text = std::string(TEXT_FORM_HEADER) + "\n";
    // The heading waits here until a field of its section is really written. With defaults given,
    // a section without changes thus gets no heading, and the next section's comment replaces the
    // one waiting.
    const char* pending = nullptr;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        if (!field.key) continue;
        for (const Section& section : SECTIONS)
            if (std::strcmp(section.first_key, field.key) == 0) pending = section.comment;
        const std::string& value = values[size_t(i)];
        // Must stay below the section lookup: the section's first field may be skipped while a
        // later one still needs the heading.
        if (defaults && value == (*defaults)[size_t(i)]) continue;
        if (pending) {
            text += "\n";
            text += pending;
            text += "\n";
            // The "#" and 29 spaces make 30 columns, the same as a 27-character key and " = ", so
            // the ruler begins over the first half hour.
            if (field.kind == FIELD_PLANE)
                for (const char* ruler : RULER)
                    text += "#" + std::string(SCHEDULE_KEY_WIDTH + 2, ' ') + ruler + "\n";
            pending = nullptr;
        }
        text += padded_key(field) + " = " + format_value(field, value);
        const std::string comment = value_comment(field, value);
        if (!comment.empty()) text += "  # " + comment;
        text += "\n";
    }
    return text;
}

// Reads on after a bad line, so one pass reports the errors of all lines, unless the header names
// another version. A field that is not given, or is given wrongly, keeps what values and given
// held on entry.
std::vector<TextError> read_text(std::string_view text, FieldValues& values,
                                 std::vector<bool>& given) {
    std::vector<TextError> errors;
    // The line each key was taken from; 0 means not yet, which works because lines count from 1.
    std::vector<int> given_on(static_cast<size_t>(FIELD_COUNT), 0);
    values.resize(size_t(FIELD_COUNT));
    given.resize(size_t(FIELD_COUNT));
    if (text.starts_with(TEXT_BYTE_ORDER_MARK)) text.remove_prefix(TEXT_BYTE_ORDER_MARK.size());
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Stops before any key is read, since the lines of another version could mean something
        // else. A text without a header is read as usual.
        if (number == 1 && line.starts_with(TEXT_FORM_HEADER_START) && line != TEXT_FORM_HEADER) {
            errors.push_back({number, "",
                              "a text form of another version (this program reads "
                              "text form 1)"});
            break;
        }
        if (line.empty() || line[0] == '#') continue;
        // The first = ends the key, so a value, such as a path, may contain more of them.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            errors.push_back({number, "", "expected key = value"});
            continue;
        }
        const std::string key(trim(line.substr(0, equals)));
        const Field* field = find_field(key);
        if (!field) {
            errors.push_back({number, key, "unknown key"});
            continue;
        }
        const size_t index = size_t(field_index(*field));
        // The first value stands, and the error names its line as well as this one.
        if (given_on[index]) {
            errors.push_back({number, key,
                              "given twice (first on line " + std::to_string(given_on[index]) + ")",
                              given_on[index]});
            continue;
        }
        std::string value;
        const std::string problem = parse_value(*field, line.substr(equals + 1), false, value);
        if (!problem.empty()) {
            errors.push_back({number, key, problem});
            continue;
        }
        // Marked only after the value was accepted: when a key's first line is bad, a later
        // correct line is taken and not reported as a repeat.
        given_on[index] = number;
        given[index] = true;
        values[index] = value;
    }
    return errors;
}
