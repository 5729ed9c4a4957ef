// The compares the writer walks by: the rows that differ from what the terminal shows, in a
// row the cells that differ and those in a new look, and a run's characters as UTF-8, each
// the same as the plain cell-by-cell answer, at every edge of the vector widths.
#include "terminal/cell_changes.h"
#include "terminal/cp437.h"
#include "terminal/utf8_cells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int ROW_BYTES = SCREEN_COLS * 2;

bool bit(const ColumnBits& bits, int col) {
    return col < 64 ? (bits.low >> col & 1) != 0 : (bits.high >> (col - 64) & 1) != 0;
}

std::string columns(const ColumnBits& bits) {
    std::string out;
    for (int col = 0; col < SCREEN_COLS; ++col)
        if (bit(bits, col)) out += std::to_string(col) + " ";
    return out;
}

uint32_t rows_by_memcmp(const uint8_t* now, const uint8_t* was) {
    uint32_t rows = 0;
    for (int row = 0; row < SCREEN_ROWS; ++row)
        if (std::memcmp(now + row * ROW_BYTES, was + row * ROW_BYTES, ROW_BYTES) != 0)
            rows |= uint32_t(1) << row;
    return rows;
}

// One byte changed, at each place a row's compare could miss it: every byte of the first
// and last rows and the first, last and vector-edge bytes of every other.
TEST(ChangedRows, OneByteChangedAnywhereIsItsRowAlone) {
    static uint8_t now[SCREEN_BYTES], was[SCREEN_BYTES];
    for (int i = 0; i < SCREEN_BYTES; ++i) now[i] = was[i] = uint8_t(i * 7);
    EXPECT_EQ(changed_rows(now, was), 0u);
    EXPECT_EQ(changed_rows_16(now, was), 0u);
    for (int at = 0; at < SCREEN_BYTES; ++at) {
        const int row = at / ROW_BYTES, in_row = at % ROW_BYTES;
        const bool edge = in_row % 16 == 0 || in_row % 16 == 15;
        if (row != 0 && row != SCREEN_ROWS - 1 && !edge) continue;
        now[at] ^= 0x40;
        EXPECT_EQ(changed_rows(now, was), uint32_t(1) << row) << "byte " << at;
        EXPECT_EQ(changed_rows_16(now, was), uint32_t(1) << row) << "byte " << at;
        now[at] = was[at];
    }
}

TEST(ChangedRows, RandomChangesMatchEachRowCompared) {
    std::mt19937 random(25);
    static uint8_t now[SCREEN_BYTES], was[SCREEN_BYTES];
    for (int round = 0; round < 500; ++round) {
        for (int i = 0; i < SCREEN_BYTES; ++i) now[i] = was[i] = uint8_t(random());
        for (int n = int(random() % 6); n > 0; --n) now[random() % SCREEN_BYTES] ^= 1;
        const uint32_t want = rows_by_memcmp(now, was);
        EXPECT_EQ(changed_rows(now, was), want) << "round " << round;
        EXPECT_EQ(changed_rows_16(now, was), want) << "round " << round;
    }
}

struct Row {
    uint8_t now[ROW_BYTES], was[ROW_BYTES];
    Row() {
        for (int col = 0; col < SCREEN_COLS; ++col) set(col, 'a', 0x07, true);
    }
    void set(int col, uint8_t ch, uint8_t attr, bool shown = false) {
        now[col * 2] = ch;
        now[col * 2 + 1] = attr;
        if (shown) {
            was[col * 2] = ch;
            was[col * 2 + 1] = attr;
        }
    }
};

// The bits of the sixteen columns from each multiple of 16 that hold a changed cell: where
// new looks count.
ColumnBits in_changed_sixteens(const ColumnBits& bits, const ColumnBits& changed) {
    ColumnBits out;
    for (int col = 0; col < SCREEN_COLS; ++col) {
        bool counts = false;
        for (int c = col / 16 * 16; c < col / 16 * 16 + 16 && c < SCREEN_COLS; ++c)
            counts = counts || bit(changed, c);
        if (!counts || !bit(bits, col)) continue;
        if (col < 64)
            out.low |= uint64_t(1) << col;
        else
            out.high |= uint64_t(1) << (col - 64);
    }
    return out;
}

// A few rows worked out by hand: a character changed, an attribute changed, a new look
// that is no change, at the edges of the words and of the row.
TEST(RowChanges, ChangedCellsAndNewLooksAtTheEdges) {
    Row r;
    r.set(0, 'b', 0x07);        // a character
    r.set(15, 'a', 0x1F);       // an attribute alone
    r.set(16, 'a', 0x1F);       // the same look as the one before: no new look
    r.set(17, 'a', 0x07, true); // back to the row's look, shown so: new look only
    r.set(63, 'z', 0x70);       // the last column of the low word
    r.set(64, 'z', 0x70);       // the first of the high one, in the same look
    r.set(79, 'a', 0x4E);       // the last column
    r.set(30, 'q', 0x07, true); // a character the terminal shows already
    const RowChanges changes = row_changes(r.now, r.was);
    EXPECT_EQ(columns(changes.changed), "0 15 16 63 64 79 ");
    EXPECT_EQ(columns(changes.new_look), "15 17 63 65 79 ");
    const RowChanges plain = row_changes_by_cell(r.now, r.was);
    EXPECT_EQ(columns(plain.changed), columns(changes.changed));
    EXPECT_EQ(columns(in_changed_sixteens(plain.new_look, plain.changed)),
              columns(changes.new_look));
}

TEST(RowChanges, RandomRowsMatchTheCellByCellAnswer) {
    std::mt19937 random(80);
    for (int round = 0; round < 2000; ++round) {
        Row r;
        // Few looks, so that runs of one look are long and their ends land anywhere.
        const uint8_t looks[] = {0x07, 0x1F, 0x70, uint8_t(random())};
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const uint8_t attr = looks[random() % 3 == 0 ? random() % 4 : 0];
            r.set(col, uint8_t('a' + random() % 3), attr, true);
        }
        for (int n = int(random() % 12); n > 0; --n) {
            const int col = int(random() % SCREEN_COLS);
            if (random() % 2)
                r.now[col * 2] ^= uint8_t(1 + random() % 255);
            else
                r.now[col * 2 + 1] = looks[random() % 4];
        }
        const RowChanges got = row_changes(r.now, r.was);
        const RowChanges want = row_changes_by_cell(r.now, r.was);
        ASSERT_EQ(columns(got.changed), columns(want.changed)) << "round " << round;
        ASSERT_EQ(columns(in_changed_sixteens(got.new_look, got.changed)),
                  columns(in_changed_sixteens(want.new_look, want.changed)))
            << "round " << round;
        // Against nothing known: every cell changed, new looks everywhere.
        const RowChanges all = row_changes(r.now, r.was, true);
        const RowChanges all_want = row_changes_by_cell(r.now, r.was, true);
        ASSERT_EQ(columns(all.changed), columns(ColumnBits{~uint64_t(0), 0xFFFF}));
        ASSERT_EQ(columns(all.new_look), columns(all_want.new_look)) << "round " << round;
    }
}

TEST(ColumnBits, NextSetAndClearFromEveryColumn) {
    const int set_columns[] = {0, 1, 31, 62, 63, 64, 65, 78, 79};
    ColumnBits bits;
    for (int col : set_columns) {
        if (col < 64)
            bits.low |= uint64_t(1) << col;
        else
            bits.high |= uint64_t(1) << (col - 64);
    }
    for (int from = 0; from <= SCREEN_COLS; ++from) {
        int want_set = SCREEN_COLS, want_clear = SCREEN_COLS;
        for (int col = SCREEN_COLS - 1; col >= from; --col) {
            if (bit(bits, col)) want_set = col;
            if (!bit(bits, col)) want_clear = col;
        }
        EXPECT_EQ(next_set(bits, from), want_set) << "from " << from;
        EXPECT_EQ(next_clear(bits, from), want_clear) << "from " << from;
    }
    // Bits above the last column never count, set or clear.
    const ColumnBits all{~uint64_t(0), ~uint64_t(0)};
    EXPECT_EQ(next_clear(all, 0), SCREEN_COLS);
    EXPECT_EQ(next_set(ColumnBits{0, ~uint64_t(0) << (SCREEN_COLS - 64)}, 0), SCREEN_COLS);
}

// What a terminal reading UTF-8 gets for the characters of cells, worked out here from
// the code page's Unicode table.
std::string utf8_of(const uint8_t* cells, int count) {
    std::string out;
    for (int c = 0; c < count; ++c) {
        const char32_t ch = CP437_UNICODE[cells[c * 2]];
        if (ch < 0x80) {
            out += char(ch);
        } else if (ch < 0x800) {
            out += char(0xC0 | ch >> 6);
            out += char(0x80 | (ch & 0x3F));
        } else {
            out += char(0xE0 | ch >> 12);
            out += char(0x80 | (ch >> 6 & 0x3F));
            out += char(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

std::string put_cells(const uint8_t* cells, int count, bool by_table = false) {
    char bytes[SCREEN_COLS * 4];
    const size_t n = by_table ? put_utf8_cells_by_table(bytes, cells, count)
                              : put_utf8_cells(bytes, cells, count);
    return std::string(bytes, n);
}

// Printable ASCII runs of every length from every column, one character at each place
// replaced by the neighbours of the printable range and by the glyphs past it.
TEST(Utf8Cells, RunsOfEveryLengthWithTheEdgesOfAscii) {
    uint8_t cells[ROW_BYTES];
    for (int col = 0; col < SCREEN_COLS; ++col) {
        cells[col * 2] = uint8_t(' ' + col % 95);
        cells[col * 2 + 1] = uint8_t(col); // attributes never show in the characters
    }
    for (int start = 0; start < SCREEN_COLS; start += 7)
        for (int count = 0; start + count <= SCREEN_COLS; ++count)
            ASSERT_EQ(put_cells(cells + start * 2, count), utf8_of(cells + start * 2, count))
                << start << "+" << count;
    for (const uint8_t odd : {0x00, 0x01, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xC4, 0xFF})
        for (int at = 0; at < 24; ++at) {
            const uint8_t kept = cells[at * 2];
            cells[at * 2] = odd;
            for (int count : {8, 9, 16, 17, 24})
                ASSERT_EQ(put_cells(cells, count), utf8_of(cells, count))
                    << "byte " << int(odd) << " at " << at << " of " << count;
            cells[at * 2] = kept;
        }
}

TEST(Utf8Cells, EveryCharacterOfTheCodePage) {
    uint8_t cells[256 * 2];
    for (int ch = 0; ch < 256; ++ch) {
        cells[ch * 2] = uint8_t(ch);
        cells[ch * 2 + 1] = 0x07;
    }
    for (int start = 0; start < 256; start += 16) {
        const int count = 16;
        EXPECT_EQ(put_cells(cells + start * 2, count), utf8_of(cells + start * 2, count));
        EXPECT_EQ(put_cells(cells + start * 2, count, true), utf8_of(cells + start * 2, count));
    }
}

} // namespace
