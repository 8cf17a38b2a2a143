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

char* KnowledgeBase::GetItem(uint32_t id, uint8_t selector, char* buffer) const {
  if (id == 0 || id > static_cast<uint32_t>(GetRecordCount())) return nullptr;
  const int32_t n =
      FindCurrentRecord(static_cast<int32_t>(id), selector == VELTRA_ITEM_RECORD_BACKWARD);
  if (n == 0) return nullptr;
  RecordCursor cursor = Cursor();
  if (!cursor.MoveTo(image_->records().offsets[n])) return FindTempUnit(n, selector, buffer);
  switch (selector) {
    case VELTRA_ITEM_RECORD:
    case VELTRA_ITEM_RECORD_BACKWARD:
      return RenderRecord(cursor, buffer);
    case VELTRA_ITEM_NO:
      return cursor.GetNoText(buffer);
    case VELTRA_ITEM_WC:
      return cursor.GetField(Field::kWC, buffer);
    case VELTRA_ITEM_WE:
      return cursor.GetField(Field::kWE, buffer);
    case VELTRA_ITEM_DEF:
      return cursor.GetField(Field::kDEF, buffer);
    default:
      return nullptr;
  }
}

int32_t KnowledgeBase::FindCurrentRecord(int32_t id, bool backward) const {
  const int32_t count = GetRecordCount();
  // A modified record is present (its text is staged); only a deleted one is passed over.
  const auto downward = [&]() -> int32_t {
    for (int32_t k = id < count ? id : count; k >= 1; --k) {
      if (RecordNo(k) != kNoDeleted) return k;
    }
    return 0;
  };
  const auto upward = [&]() -> int32_t {
    for (int32_t k = id > 1 ? id : 1; k <= count; ++k) {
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

char* KnowledgeBase::FindTempUnit(int32_t id, uint8_t selector, char* buffer) const {
  const int32_t latest = edits_.LatestUnitOf(id);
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

void KnowledgeBase::ExportVeltra() const {
  const RecordSet& records = image_->records();
  std::string out;
  out.reserve(static_cast<size_t>(records.count) * 128);
  char unit[kItemBufferSize];
  RecordCursor cursor = Cursor();
  for (int32_t id = 1; id <= records.count; ++id) {
    if (!cursor.MoveTo(records.offsets[id])) continue;
    out += RenderRecord(cursor, unit);
    out += "\r\n";
  }
  WriteWholeFile(kExportFile, out.data(), out.size());
}

}  // namespace veltra
