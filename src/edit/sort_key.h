// sort_key.h: the fixed-width key that puts new records into dictionary order.
//
//   OFFSET  SIZE  CONTENT
//   0       128   W_C, cut to 128 bytes, zero-padded
//   128     256   decoded DEF text, cut to 255 bytes, then zero bytes
//   384     256   W_E, zero-padded
//
// Keys compare with memcmp: a shorter text sorts before a longer one that begins with it.
#pragma once

#include <cstdint>

#include "files/name_tables.h"

namespace veltra {

constexpr int kSortKeySize = 640;

// Fills the kSortKeySize bytes of key from a packed record.
void BuildSortKey(const NameTables& names, const uint8_t* record, uint8_t* key);

}  // namespace veltra
