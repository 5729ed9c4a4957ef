// UTF-8 to code page 437 for the paths tamrkcfg is given, by the screen's own table.
#include "tamrkcfg/code_page.h"

#include "safekeeping/shown_text.h"
#include "terminal/cp437.h"

#include <algorithm>
#include <cstdio>

namespace {

// The UTF-8 character at text[at] (at most four bytes): its code point and length, or 0
// length for bytes that are no UTF-8 character (they are left to the reader's own check).
char32_t decode(std::string_view text, size_t at, size_t& length) {
    const auto lead = uint8_t(text[at]);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || at + length > text.size()) length = 0;
    if (length == 0) return 0;
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = uint8_t(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        code = code << 6 | (next & 0x3F);
    }
    return code;
}

// The code page 437 byte that shows code above 126, or -1.
int code_page_byte(char32_t code) {
    for (int byte = 0x80; byte < 0xFF; ++byte)
        if (CP437_UNICODE[byte] == code) return byte;
    return -1;
}

std::string no_place(std::string_view character, char32_t code) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", unsigned(code));
    return "the character " + shown_text(character) + " (" + number +
           ") has no place in code page 437, which the add-on reads";
}

// Converts text's UTF-8 characters above 126; put gives the byte its form.
template <typename Put> std::string convert(std::string_view text, std::string& out, Put put) {
    for (size_t i = 0; i < text.size(); ++i) {
        size_t length = 0;
        const char32_t code = uint8_t(text[i]) > 0x7F ? decode(text, i, length) : 0;
        if (length == 0) {
            out += text[i];
            continue;
        }
        const int byte = code_page_byte(code);
        if (byte < 0) return no_place(text.substr(i, length), code);
        put(out, uint8_t(byte));
        i += length - 1;
    }
    return "";
}

} // namespace

std::string path_to_code_page(std::string_view typed, std::string& path) {
    path.clear();
    return convert(typed, path, [](std::string& out, uint8_t byte) { out += char(byte); });
}

std::string text_to_code_page(std::string_view text, std::vector<TextError>& errors) {
    std::string out;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line =
            text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        // The quoted value: from the first quote after the = to the next quote.
        const size_t equals = line.find('=');
        const size_t open = equals == std::string_view::npos ? equals : line.find('"', equals);
        const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        if (line.starts_with("#") || close == std::string_view::npos) {
            out += line;
            continue;
        }
        std::string value;
        const std::string problem =
            convert(line.substr(open, close - open), value, [](std::string& put, uint8_t byte) {
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", unsigned(byte));
                put += escape;
            });
        if (!problem.empty()) {
            std::string key(line.substr(0, equals));
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
            while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
            errors.push_back({number, key, problem});
            out += line;
            continue;
        }
        out += std::string(line.substr(0, open)) + value + std::string(line.substr(close));
    }
    return out;
}

std::vector<TextError> read_text_in_code_page(std::string_view text, FieldValues& values,
                                              std::vector<bool>& given) {
    std::vector<TextError> errors;
    const std::string converted = text_to_code_page(text, errors);
    if (errors.empty()) return read_text(converted, values, given);
    // A line with a character the code page lacks is not read, so that nothing of it is
    // stored; the others are, for their own errors.
    std::vector<TextError> others = read_text(converted, values, given);
    for (const TextError& e : others) {
        bool same_line = false;
        for (const TextError& mine : errors) same_line = same_line || mine.line == e.line;
        if (!same_line) errors.push_back(e);
    }
    std::stable_sort(errors.begin(), errors.end(),
                     [](const TextError& a, const TextError& b) { return a.line < b.line; });
    return errors;
}
