// record_order.cc: comparing packed records in dictionary order.
#include "records/record_order.h"

#include <cstring>

#include "records/record_cursor.h"

namespace veltra {
namespace {

int CompareField(const NameTables& names, const uint8_t* a, const uint8_t* b, Field field) {
  // Each side needs its own buffer, since both texts must be there together when strcmp reads
  // them.
  char x[kDefTextSize], y[kDefTextSize];
  const int c =
      std::strcmp(ReadRecordField(names, a, field, x), ReadRecordField(names, b, field, y));
  // strcmp promises only a sign, so it is folded here: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
  return (c > 0) - (c < 0);
}

}  // namespace

int CompareRecords(const NameTables& names, const uint8_t* a, const uint8_t* b) {
  static constexpr Field kKey[3] = {Field::kWC, Field::kDEF, Field::kWE};
  for (const Field field : kKey) {
    const int c = CompareField(names, a, b, field);
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace veltra
