// The compares behind the writer's walk: the rows against the terminal's 32 bytes at a time
// where the machine has AVX2 (else 16), and a changed row's cells sixteen at a time where
// it has SSE2.
#include "terminal/cell_changes.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// The C library's answer, where its header is one this compiler reads in C++ (clang takes
// no _Bool there).
#if !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#define TAMSETUP_LIBC_CPU_FEATURES 1
#include <sys/platform/x86.h>
#endif
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(SCREEN_ROWS <= 32, "a screen's rows fit in one word");

uint32_t changed_rows_16(const uint8_t* now, const uint8_t* was) {
    typedef uint64_t Lanes __attribute__((vector_size(16)));
    constexpr size_t ROW_BYTES = SCREEN_COLS * 2;
    static_assert(ROW_BYTES % sizeof(Lanes) == 0);
    uint32_t rows = 0;
    for (int row = 0; row < SCREEN_ROWS; ++row, now += ROW_BYTES, was += ROW_BYTES) {
        // The differences gathered and tested once for the row.
        Lanes gathered = {0, 0};
        for (size_t at = 0; at < ROW_BYTES; at += sizeof(Lanes)) {
            Lanes a, b;
            std::memcpy(&a, now + at, sizeof a);
            std::memcpy(&b, was + at, sizeof b);
            gathered |= a ^ b;
        }
        if ((gathered[0] | gathered[1]) != 0) rows |= uint32_t(1) << row;
    }
    return rows;
}

#if defined(__x86_64__)

namespace {

// Thirty-two bytes at a time, the row's differences tested in one instruction; the rows'
// loop unrolled, so that each row costs its compares and little more.
__attribute__((target("avx2"))) uint32_t changed_rows_32(const uint8_t* now, const uint8_t* was) {
    constexpr size_t ROW_BYTES = SCREEN_COLS * 2;
    static_assert(ROW_BYTES % 32 == 0);
    uint32_t rows = 0;
#pragma GCC unroll 32
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        const __m256i* a = reinterpret_cast<const __m256i*>(now + row * ROW_BYTES);
        const __m256i* b = reinterpret_cast<const __m256i*>(was + row * ROW_BYTES);
        __m256i gathered = _mm256_xor_si256(_mm256_loadu_si256(a), _mm256_loadu_si256(b));
        for (size_t n = 1; n < ROW_BYTES / 32; ++n)
            gathered = _mm256_or_si256(
                gathered, _mm256_xor_si256(_mm256_loadu_si256(a + n), _mm256_loadu_si256(b + n)));
        rows |= uint32_t(!_mm256_testz_si256(gathered, gathered)) << row;
    }
    return rows;
}

bool has_avx2() {
#if defined(TAMSETUP_LIBC_CPU_FEATURES)
    // The C library has asked the processor already, as it started; asking again through
    // the compiler's own check would run its start-up code in every program.
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

} // namespace

uint32_t changed_rows(const uint8_t* now, const uint8_t* was) {
    static const bool avx2 = has_avx2();
    return avx2 ? changed_rows_32(now, was) : changed_rows_16(now, was);
}

#else

uint32_t changed_rows(const uint8_t* now, const uint8_t* was) {
    return changed_rows_16(now, was);
}

#endif

namespace {

void set_bit(ColumnBits& bits, int col) {
    if (col < 64)
        bits.low |= uint64_t(1) << col;
    else
        bits.high |= uint64_t(1) << (col - 64);
}

} // namespace

RowChanges row_changes_by_cell(const uint8_t* now, const uint8_t* was, bool all_changed) {
    RowChanges r;
    for (int col = 0; col < SCREEN_COLS; ++col) {
        if (all_changed || now[col * 2] != was[col * 2] || now[col * 2 + 1] != was[col * 2 + 1])
            set_bit(r.changed, col);
        if (col > 0 && now[col * 2 + 1] != now[col * 2 - 1]) set_bit(r.new_look, col);
    }
    return r;
}

#if defined(__SSE2__)

namespace {

// Sixteen columns' bits, from column 16 * n on.
void set_sixteen(ColumnBits& bits, int n, uint32_t mask) {
    if (n < 4)
        bits.low |= uint64_t(mask) << (16 * n);
    else
        bits.high |= uint64_t(mask) << (16 * (n - 4));
}

} // namespace

// A cell is one 16-bit lane: its character the low byte, its attribute the high (x86 is
// little-endian). Sixteen cells at a time: their lanes compared whole with the terminal's
// for a change, and where one has changed their high bytes with the lanes one cell back for
// a new look (the walk asks for looks in changed runs only); each answer packed to a byte a
// cell and taken as one bit a cell.
RowChanges row_changes(const uint8_t* now, const uint8_t* was, bool all_changed) {
    static_assert(SCREEN_COLS % 16 == 0);
    RowChanges r;
    const __m128i attribute = _mm_set1_epi16(int16_t(0xFF00));
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int n = 0; n < SCREEN_COLS / 16; ++n) {
        const __m128i* at = reinterpret_cast<const __m128i*>(now + n * 32);
        const __m128i* shown = reinterpret_cast<const __m128i*>(was + n * 32);
        const __m128i a0 = _mm_loadu_si128(at), a1 = _mm_loadu_si128(at + 1);
        const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(a0, _mm_loadu_si128(shown)),
                                             _mm_cmpeq_epi16(a1, _mm_loadu_si128(shown + 1)));
        const uint32_t changed = all_changed ? 0xFFFF : ~uint32_t(_mm_movemask_epi8(same)) & 0xFFFF;
        if (changed == 0) continue;
        set_sixteen(r.changed, n, changed);
        // Each cell's lane beside the lane of the cell before it: loaded one cell back, or
        // at the row's start (where the cell before is not the row's) shifted in, with
        // column 0 beside itself.
        __m128i back0, back1;
        if (n > 0) {
            const uint8_t* one_back = now + n * 32 - 2;
            back0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(one_back));
            back1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(one_back + 16));
        } else {
            back0 = _mm_or_si128(_mm_slli_si128(a0, 2), _mm_srli_si128(_mm_slli_si128(a0, 14), 14));
            back1 = _mm_or_si128(_mm_slli_si128(a1, 2), _mm_srli_si128(a0, 14));
        }
        const __m128i look0 = _mm_and_si128(_mm_xor_si128(a0, back0), attribute);
        const __m128i look1 = _mm_and_si128(_mm_xor_si128(a1, back1), attribute);
        const __m128i same_look =
            _mm_packs_epi16(_mm_cmpeq_epi16(look0, zero), _mm_cmpeq_epi16(look1, zero));
        set_sixteen(r.new_look, n, ~uint32_t(_mm_movemask_epi8(same_look)) & 0xFFFF);
    }
    return r;
}

#else

RowChanges row_changes(const uint8_t* now, const uint8_t* was, bool all_changed) {
    return row_changes_by_cell(now, was, all_changed);
}

#endif
