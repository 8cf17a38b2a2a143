// row_table.h: fixed-width text rows, sorted as strings, from which the result orderings and
// the statistics read their record numbers back.
//
// A row holds its deciding fields at fixed columns, each padded with spaces to the widest
// value among the rows, then the record's NO as six digits and a NUL:
//
//   COLUMN     CONTENT
//   0          first field, space-padded to w1 bytes
//   w1         second field (if any), space-padded to w2 bytes
//   w1 + w2    NO, six digits, then NUL          (row width w1 + w2 + 7)
//
// The first w1 + w2 bytes are the row's key part. Sorting the rows as NUL-terminated strings
// orders them by the padded fields and then by NO.
#pragma once

#include <cstdint>

namespace veltra {

struct RowTable {
  char** rows = nullptr;  // count pointers, row i at block + i * width
  char* block = nullptr;  // width * count bytes, all spaces when made
};

// A table of count rows of width bytes each, every byte a space.
RowTable MakeRowTable(int32_t width, int32_t count);
// Releases the block, then the pointer array, and clears both; empty handles are skipped.
void FreeRowTable(RowTable* table);

// Sorts count row pointers ascending: the rows as NUL-terminated strings, byte by byte as
// unsigned values.
void SortRows(char** rows, int32_t count);

// Copies text (NUL-terminated, the NUL not copied) to column of row.
void PutRowText(char* row, int32_t column, const char* text, int32_t length);
// Writes no as six digits and a NUL at column of row.
void PutRowNo(char* row, int32_t column, int32_t no);
// The NO written at column of row.
int32_t RowNo(const char* row, int32_t column);

}  // namespace veltra
