// Where a frame's cells differ from what the terminal shows: the rows that differ, and in a
// row the cells that differ and those whose look is not the look of the cell before. Found
// with whole compares, many cells at a time, so that the writer walks only what changed.
#pragma once
#include "terminal/cells.h"

#include <bit>
#include <cstdint>

static_assert(SCREEN_COLS > 64 && SCREEN_COLS <= 128, "a row's columns fit in two words");

// Bit r set: row r of now differs from row r of was (both whole screens of cells).
uint32_t changed_rows(const uint8_t* now, const uint8_t* was);
// The same, sixteen bytes at a time whatever the machine has (changed_rows takes 32 where
// it can): for the tests, beside the other.
uint32_t changed_rows_16(const uint8_t* now, const uint8_t* was);

// One bit for each column of a row: columns 0 to 63 in low, the others from bit 0 of high.
struct ColumnBits {
    uint64_t low = 0, high = 0;
};

inline bool is_set(const ColumnBits& bits, int col) {
    return (col < 64 ? bits.low >> col : bits.high >> (col - 64)) & 1;
}

// The first column from from on (from at most SCREEN_COLS) whose bit is set, or
// SCREEN_COLS when there is none.
inline int next_set(const ColumnBits& bits, int from) {
    if (from < 64) {
        const uint64_t low = bits.low & (~uint64_t(0) << from);
        if (low) return std::countr_zero(low);
        from = 64;
    }
    const uint64_t high =
        bits.high & (~uint64_t(0) << (from - 64)) & (~uint64_t(0) >> (128 - SCREEN_COLS));
    return high ? 64 + std::countr_zero(high) : SCREEN_COLS;
}

inline int next_clear(const ColumnBits& bits, int from) {
    return next_set(ColumnBits{~bits.low, ~bits.high}, from);
}

struct RowChanges {
    ColumnBits changed;  // the cell (character or attribute) differs from was's
    ColumnBits new_look; // the cell's attribute differs from the cell's before it; never
                         // column 0. Only where a run may end on it: in the sixteen
                         // columns from a multiple of 16 that hold a change
};

// One row of cells (SCREEN_COLS cells each) against the row the terminal shows, or with
// all_changed against nothing known (what was holds does not count): every cell changed.
RowChanges row_changes(const uint8_t* now, const uint8_t* was, bool all_changed = false);
// The same, one cell at a time: where the machine has no vector compares, and the answer
// the tests hold the other against (with new looks in every column).
RowChanges row_changes_by_cell(const uint8_t* now, const uint8_t* was, bool all_changed = false);
