// sort_key.cc: building the sort key of a packed record.
#include "edit/sort_key.h"

#include "engine/limits.h"
#include "records/record_cursor.h"

namespace veltra {

std::string BuildSortKey(const NameTables& names, const uint8_t* record) {
  std::string key;
  char text[kDefTextSize];
  for (const Field field : {Field::kWC, Field::kDEF, Field::kWE}) {
    if (field != Field::kWC) key += '\0';
    key += ReadRecordField(names, record, field, text);
  }
  return key;
}

}  // namespace veltra
