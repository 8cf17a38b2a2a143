// record_text.cc: records as text units: VGetItem and the export to Veltra.txt.
//
// Between a staging and the commit some records are marked: a deleted one is skipped in
// favour of its nearest neighbour that is not deleted, a modified one is served from its
// latest staged unit. The export, like every walk over all records, skips marked records.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/knowledge_base.h"
#include "files/whole_file.h"
#include "records/record_no.h"
#include "records/text_unit.h"

namespace veltra {

namespace {

constexpr char kExportFile[] = "Veltra.txt";
constexpr int kNoDigitsOffset = 4;  // after "NO.="
constexpr int kNoDigits = 6;

}  // namespace

char* KnowledgeBase::GetItem(uint32_t id, uint8_t selector, char* buffer) {
  if (id == 0 || id > static_cast<uint32_t>(RecordCount)) return nullptr;
  const int32_t n =
      FindCurrentRecord(static_cast<int32_t>(id), selector == VELTRA_ITEM_RECORD_BACKWARD);
  if (n == 0) return nullptr;
  if (!RecordCursor.MoveTo(RecordOffsets[n])) return FindTempUnit(n, selector, buffer);
  switch (selector) {
    case VELTRA_ITEM_RECORD:
    case VELTRA_ITEM_RECORD_BACKWARD:
      return RenderRecord(buffer);
    case VELTRA_ITEM_NO:
      return RecordCursor.GetNoText(buffer);
    case VELTRA_ITEM_WC:
      return RecordCursor.GetField(Field::kWC, buffer);
    case VELTRA_ITEM_WE:
      return RecordCursor.GetField(Field::kWE, buffer);
    case VELTRA_ITEM_DEF:
      return RecordCursor.GetField(Field::kDEF, buffer);
    default:
      return nullptr;
  }
}

int32_t KnowledgeBase::FindCurrentRecord(int32_t id, bool backward) const {
  // A modified record is present (its text is staged); only a deleted one is passed over.
  const auto downward = [&]() -> int32_t {
    for (int32_t k = id < RecordCount ? id : RecordCount; k >= 1; --k) {
      if (RecordNo(k) != kNoDeleted) return k;
    }
    return 0;
  };
  const auto upward = [&]() -> int32_t {
    for (int32_t k = id > 1 ? id : 1; k <= RecordCount; ++k) {
      if (RecordNo(k) != kNoDeleted) return k;
    }
    return 0;
  };
  // Past the end in the direction asked, turn back from the id given; 0 when all are deleted.
  if (backward) {
    const int32_t found = downward();
    return found != 0 ? found : upward();
  }
  const int32_t found = upward();
  return found != 0 ? found : downward();
}

char* KnowledgeBase::FindTempUnit(int32_t id, uint8_t selector, char* buffer) {
  if (TempUnits == nullptr) return nullptr;
  const TempUnitStore& store = *TempUnits;
  int32_t latest = -1;
  if (id > 0 && static_cast<size_t>(id) < store.latest.size()) {
    latest = store.latest[id];
  } else {
    for (int32_t k = TempUnitCount - 1; k >= 0 && latest < 0; --k) {
      if (TempUnitId(k) == id) latest = k;
    }
  }
  if (latest < 0) return nullptr;
  const uint8_t* unit = TempUnitAt(latest);
  switch (selector) {
    case VELTRA_ITEM_WC:
      return UnitField(buffer, unit, "W_C=");
    case VELTRA_ITEM_DEF:
      return UnitField(buffer, unit, "DEF=");
    case VELTRA_ITEM_RECORD:
    case VELTRA_ITEM_RECORD_BACKWARD: {
      // Staged units are at most kMaxUnitLength bytes, so the text and its NUL fit.
      const uint16_t length = LoadLe16(unit);
      std::memcpy(buffer, unit + 2, length);
      buffer[length] = 0;
      char digits[kNoDigits + 1];
      std::memcpy(buffer + kNoDigitsOffset, FormatNo(digits, id), kNoDigits);
      return buffer;
    }
    default:
      return nullptr;
  }
}

void KnowledgeBase::ExportVeltra() {
  std::string out;
  out.reserve(static_cast<size_t>(RecordCount) * 128);
  char unit[kItemBufferSize];
  for (int32_t id = 1; id <= RecordCount; ++id) {
    if (!RecordCursor.MoveTo(RecordOffsets[id])) continue;
    out += RenderRecord(unit);
    out += "\r\n";
  }
  WriteWholeFile(kExportFile, out.data(), out.size());
}

}  // namespace veltra
