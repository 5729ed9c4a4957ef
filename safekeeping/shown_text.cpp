// Names and texts from outside, made harmless for a message.
#include "safekeeping/shown_text.h"

#include <cstdint>

namespace {

void put_escaped(std::string& out, uint8_t byte) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '%';
    out += HEX[byte >> 4];
    out += HEX[byte & 15];
}

bool continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence of two or more bytes that starts at i, or
// 0: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t sequence_length(std::string_view text, size_t i) {
    const auto at = [&](size_t k) { return uint8_t(text[i + k]); };
    const size_t left = text.size() - i;
    const uint8_t lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(at(1)) || !continuation(at(2))) return 0;
        if (lead == 0xE0 && at(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && at(1) >= 0xA0) return 0; // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(at(1)) || !continuation(at(2)) || !continuation(at(3)))
            return 0;
        if (lead == 0xF0 && at(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && at(1) >= 0x90) return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = uint8_t(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F || byte == '%')
                put_escaped(out, byte);
            else
                out += char(byte);
            ++i;
            continue;
        }
        const size_t length = sequence_length(text, i);
        // U+0080 to U+009F: C2 80 to C2 9F, the C1 controls.
        const bool c1 = length == 2 && byte == 0xC2 && uint8_t(text[i + 1]) <= 0x9F;
        if (length == 0 || c1) {
            for (size_t k = 0; k < (c1 ? 2 : 1); ++k) put_escaped(out, uint8_t(text[i + k]));
            i += c1 ? 2 : 1;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}
