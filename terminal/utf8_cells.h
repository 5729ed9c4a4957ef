// The characters of a run of cells as UTF-8, for a terminal that takes it.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the UTF-8 bytes of the characters of count cells (a character byte and an
// attribute byte each) at to, and answers how many it wrote. Up to four bytes a cell are
// written: to must have room for count * 4.
size_t put_utf8_cells(char* to, const uint8_t* cells, int count);
// The same, one cell at a time from the table: the answer the tests hold the other to.
size_t put_utf8_cells_by_table(char* to, const uint8_t* cells, int count);
