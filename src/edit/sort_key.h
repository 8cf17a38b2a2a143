// sort_key.h: the key that puts new records into dictionary order.
//
//   W_C, NUL, decoded DEF text, NUL, W_E
//
// Each text is taken whole, up to its first NUL, as CompareRecords reads it. Keys compare as
// unsigned bytes: the NUL after a text sorts it before a longer one that begins with it, and
// equal texts leave the next one to decide, so keys order exactly as CompareRecords does.
#pragma once

#include <cstdint>
#include <string>

#include "files/name_tables.h"

namespace veltra {

// The sort key of a packed record.
std::string BuildSortKey(const NameTables& names, const uint8_t* record);

}  // namespace veltra
