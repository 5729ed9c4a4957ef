// The text form of the settings: `key = value` lines with `#` comments, in the words the
// editor shows, canonical (the same settings always give the same bytes) and lossless
// (every byte a save keeps has a key, so text loads back to the same file).
#pragma once
#include "settings/field_table.h"

#include <string>
#include <string_view>
#include <vector>

constexpr char TEXT_FORM_HEADER[] = "# tamrk settings, text form 1";
// The header up to its version number: what any version of the text form begins with.
constexpr std::string_view TEXT_FORM_HEADER_START = "# tamrk settings, text form ";
// The UTF-8 byte order mark some editors put before the first line; a text is read as
// if it were not there.
constexpr std::string_view TEXT_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The value as the text form writes it, and the comment written after it ("" for none).
std::string format_value(const Field& field, const std::string& value);
std::string value_comment(const Field& field, const std::string& value);

// Reads a value's text (trailing comment allowed) into value. Returns "" or what is wrong.
// A typed value is one a person typed: a path gets the editor's tidying, and colors and
// alarms must lie in the range the editor offers. Untyped values are taken as they stand,
// anything the record can hold, so that a dump loads back byte for byte.
std::string parse_value(const Field& field, std::string_view text, bool typed, std::string& value);

// The cells of the editor's number fields (poll period, blank time, task number): a value
// wider than them is shown cut.
constexpr int NUMBER_FIELD_CELLS = 2;

// Whether the editor's field for the key shows value as it is: a number that fits its
// cells, a color its picker has (0x00 to 0xFF), an alarm its list has. Other kinds show
// every value.
bool editor_shows(const Field& field, const std::string& value);
// The values the editor's field shows, in words ("-9 to 99"), or "" when it shows all.
std::string shown_values(const Field& field);

// The whole text form of values. With defaults, only the keys whose values differ.
std::string write_text(const FieldValues& values, const FieldValues* defaults = nullptr);

struct TextError {
    int line;
    std::string key; // "" when the line has none
    std::string message;
    int earlier_line = 0; // the line the message names, "(first on line N)"; 0 for none
};

// Reads a text form over values: each key it gives replaces that value and is marked in
// given (indexed like FIELDS). Unknown keys, bad values, keys given twice and a text form
// of another version are errors; nothing is stored for a line with an error.
std::vector<TextError> read_text(std::string_view text, FieldValues& values,
                                 std::vector<bool>& given);
