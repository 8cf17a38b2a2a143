// row_table.cc: the space-filled row block, its pointer array and the row comparison.
#include "search/row_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "records/record_no.h"

namespace veltra {

// Builds text rows in one block and sorts them through a pointer array, so sorting moves pointers
// and no row bytes. A width or count of zero or less gives null handles, which FreeRowTable
// accepts. Fresh rows hold no NUL, so the caller must end each one before SortRows.
RowTable MakeRowTable(int32_t width, int32_t count) {
  RowTable table;
  if (width <= 0 || count <= 0) return table;
  const size_t w = static_cast<size_t>(width);
  const size_t n = static_cast<size_t>(count);
  table.block = new char[w * n];
  std::memset(table.block, ' ', w * n);
  table.rows = new char*[n];
  for (size_t i = 0; i < n; ++i) table.rows[i] = table.block + i * w;
  return table;
}

void FreeRowTable(RowTable* table) {
  if (table->block != nullptr) {
    delete[] table->block;
    table->block = nullptr;
  }
  if (table->rows != nullptr) {
    delete[] table->rows;
    table->rows = nullptr;
  }
}

void SortRows(char** rows, int32_t count) {
  if (count <= 1) return;
  // strcmp compares as unsigned char.
  std::sort(rows, rows + count, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// The NUL is left out because strcmp would stop at it and ignore the columns after it; column +
// length must stay within the row's width.
void PutRowText(char* row, int32_t column, const char* text, int32_t length) {
  std::memcpy(row + column, text, static_cast<size_t>(length));
}

void PutRowNo(char* row, int32_t column, int32_t no) { FormatNo(row + column, no); }

int32_t RowNo(const char* row, int32_t column) { return ParseNo(row + column); }

}  // namespace veltra
