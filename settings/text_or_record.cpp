// Telling a text form from a settings file by its first bytes: the header, the version
// word, or the shape of a first line.
#include "settings/text_or_record.h"

#include "settings/file_check.h"
#include "settings/settings_text.h"

#include <cstdint>
#include <vector>

namespace {

bool key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

// A first line that is blank, a comment, or "key =" with a lowercase dotted key.
bool begins_like_a_text(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    if (at == text.size() || text[at] == '\n' || text[at] == '#') return true;
    if (text[at] < 'a' || text[at] > 'z') return false;
    while (at < text.size() && key_character(text[at])) ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at < text.size() && text[at] == '=';
}

} // namespace

bool is_text_form(std::string_view content) {
    if (content.starts_with(TEXT_BYTE_ORDER_MARK)) return true;
    if (content.starts_with(TEXT_FORM_HEADER_START)) return true;
    if (content.size() >= 2) {
        const uint8_t high = uint8_t(content[1]);
        const std::vector<uint8_t> word(content.begin(), content.begin() + 2);
        if ((high == 0x0A || high == 0x0B) && file_generation(word) != GENERATION_TOO_OLD)
            return false;
    }
    return begins_like_a_text(content);
}
