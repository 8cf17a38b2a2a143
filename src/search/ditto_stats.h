// ditto_stats.h: counting the distinct rows of a sorted row table.
#pragma once

namespace veltra {

// Distinct rows among count rows sorted ascending. Rows that begin with a space (a record
// whose first column is empty, padded) are not counted, except where one follows a row that
// does not begin with a space; an empty row counts as a value. 0 for no rows.
int CountDistinctRows(char* const* rows, int count);

}  // namespace veltra
