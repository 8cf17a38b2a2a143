// record_order.cc: comparing packed records in dictionary order.
#include "records/record_order.h"

namespace veltra {

// TODO(records)
int CompareRecords(const NameTables&, const uint8_t*, const uint8_t*) { return 0; }

}  // namespace veltra
