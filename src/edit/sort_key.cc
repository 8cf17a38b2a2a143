// sort_key.cc: building the sort key of a packed record.
#include "edit/sort_key.h"

#include <algorithm>
#include <cstring>

#include "engine/limits.h"
#include "records/def_codec.h"

namespace veltra {

namespace {

constexpr int kWCSlot = 128;
constexpr int kDefSlot = 256;
constexpr int kWEOffset = kWCSlot + kDefSlot;
constexpr int kWESlot = 256;

// Copies the record bytes [start, end) into a key slot, cut to fit.
void CopyCut(uint8_t* slot, int size, const uint8_t* record, int start, int end) {
  const int length = std::clamp(end - start, 0, size);
  std::memcpy(slot, record + start, static_cast<size_t>(length));
}

}  // namespace

void BuildSortKey(const NameTables& names, const uint8_t* record, uint8_t* key) {
  std::memset(key, 0, kSortKeySize);
  CopyCut(key, kWCSlot, record, kRecordHead, record[5]);
  char def[kDefTextSize];
  DecodeDef(names, record + record[10], def);
  std::memcpy(key + kWCSlot, def, std::min(std::strlen(def), static_cast<size_t>(kDefSlot - 1)));
  CopyCut(key + kWEOffset, kWESlot, record, record[7], record[8]);
}

}  // namespace veltra
