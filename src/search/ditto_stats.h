// ditto_stats.h: counting the distinct rows of a sorted row table.
#pragma once

namespace veltra {

// Distinct rows among count rows sorted ascending. The rows that begin with a space right
// after the first row (padded rows whose first column is empty) are passed over, and the
// first row counts unless it begins with a space; an empty row counts as a value. 0 for no
// rows.
int CountDistinctRows(char* const* rows, int count);

}  // namespace veltra
