// record_order.h: the order of records, by W_C, then DEF text, then W_E.
#pragma once

#include <cstdint>

#include "files/name_tables.h"

namespace veltra {

// -1, 0 or +1: packed record a before, equal to, or after packed record b. Each field is
// compared as unsigned bytes, a shorter text before a longer one that begins with it.
int CompareRecords(const NameTables& names, const uint8_t* a, const uint8_t* b);

}  // namespace veltra
