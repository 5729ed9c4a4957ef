// A run's characters as UTF-8: each from a table made when the program is built, and where
// the machine has SSE2 eight printable ASCII characters at a time, which UTF-8 keeps as
// they are.
#include "terminal/utf8_cells.h"

#include "terminal/cp437.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The UTF-8 bytes of each code page 437 character: up to three bytes in the low bytes of a
// word (first byte lowest), their count in the top.
constexpr uint32_t utf8_word(char32_t ch) {
    if (ch < 0x80) return 1u << 24 | ch;
    if (ch < 0x800) return 2u << 24 | (0x80 | (ch & 0x3F)) << 8 | (0xC0 | ch >> 6);
    return 3u << 24 | (0x80 | (ch & 0x3F)) << 16 | (0x80 | (ch >> 6 & 0x3F)) << 8 |
           (0xE0 | ch >> 12);
}

struct Utf8Table {
    uint32_t of[256];
};

constexpr Utf8Table make_utf8_table() {
    Utf8Table table{};
    for (int ch = 0; ch < 256; ++ch) table.of[ch] = utf8_word(CP437_UNICODE[ch]);
    return table;
}

constexpr Utf8Table utf8_chars = make_utf8_table();

// Puts the UTF-8 bytes of a word of utf8_chars at bytes + n (four written, the count kept),
// in the order the terminal reads them.
inline size_t put_utf8_word(char* bytes, size_t n, uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes + n, &word, 4); // the count lands past the bytes kept
    } else {
        const char four[4] = {char(word), char(word >> 8), char(word >> 16), 0};
        std::memcpy(bytes + n, four, 4);
    }
    return n + (word >> 24);
}

} // namespace

size_t put_utf8_cells_by_table(char* to, const uint8_t* cells, int count) {
    size_t n = 0;
    for (int c = 0; c < count; ++c) n = put_utf8_word(to, n, utf8_chars.of[cells[c * 2]]);
    return n;
}

size_t put_utf8_cells(char* to, const uint8_t* cells, int count) {
    size_t n = 0;
    int c = 0;
#if defined(__SSE2__)
    // A cell is a 16-bit lane, its character the low byte (x86 is little-endian). Eight
    // characters from ' ' to '~' are packed to bytes and written as they are; a group with
    // any other stops this, and the table does the rest.
    const __m128i low_byte = _mm_set1_epi16(0x00FF);
    const __m128i below = _mm_set1_epi16(0x20), above = _mm_set1_epi16(0x7E);
    for (; c + 8 <= count; c += 8) {
        const __m128i chars = _mm_and_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c * 2)), low_byte);
        const __m128i other =
            _mm_or_si128(_mm_cmplt_epi16(chars, below), _mm_cmpgt_epi16(chars, above));
        if (_mm_movemask_epi8(other) != 0) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), _mm_packus_epi16(chars, chars));
        n += 8;
    }
#endif
    for (; c < count; ++c) n = put_utf8_word(to, n, utf8_chars.of[cells[c * 2]]);
    return n;
}
