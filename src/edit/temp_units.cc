// temp_units.cc: staging text units for a commit.
//
// A unit is staged only if the commit can apply it: its eight lines must carry their tags,
// it must parse into a packed record with the current name tables, and a modify or delete
// must name an existing record. A refused unit stages and marks nothing, so a later commit
// never meets a unit it cannot parse. Room is made before anything is marked, so running out
// of memory also leaves the staged edits as they were.
#include <climits>
#include <cstring>

#include "engine/knowledge_base.h"
#include "records/record_no.h"
#include "records/text_unit.h"

namespace veltra {
namespace {

constexpr uint32_t kOpAppend = 0;
constexpr uint32_t kOpModify = static_cast<uint32_t>(kNoModified);
constexpr uint32_t kOpDelete = static_cast<uint32_t>(kNoDeleted);

constexpr char kNoTag[] = "NO.=";
constexpr int kStoredUnitExtra = 2 + 4;  // what a unit adds to unit_bytes besides its text

}  // namespace

bool KnowledgeBase::SaveTempUnit(const char* text, uint16_t length, uint32_t operation) {
  if (operation != kOpAppend && operation != kOpModify && operation != kOpDelete) return false;
  if (length < kOpWordOffset + kOpWordLength || length > kMaxUnitLength) return false;
  if (std::memcmp(text, kNoTag, kOpWordOffset) != 0) return false;
  // The commit and the readers by tag see the stored text, the operation word over the NO
  // digits: check that, so that digits holding an "=" or a line end cannot change the reading.
  char stored[kMaxUnitLength];  // length is at most that, checked above
  std::memcpy(stored, text, length);
  std::memcpy(stored + kOpWordOffset,
              operation == kOpModify   ? kWordModify
              : operation == kOpAppend ? kWordAppend
                                       : kWordDelete,
              kOpWordLength);
  if (!HasTaggedLines(stored, length)) return false;
  uint8_t record[kMaxRecordLength + 1];
  int32_t parsed_no = 0;
  if (ParseUnitChecked(Names(), stored, length, record, &parsed_no) != UnitError::kNone) {
    return false;
  }
  const int32_t count = GetRecordCount();
  const int32_t id = ParseNo(text + kOpWordOffset);
  if (operation != kOpAppend && (id < 1 || id > count)) return false;
  if (operation != kOpDelete && edits_.unit_bytes() > INT32_MAX - (length + kStoredUnitExtra)) {
    return false;
  }

  if (operation != kOpAppend) edits_.ReserveMarks(count);
  if (operation != kOpDelete) edits_.ReserveUnit(length, count);
  if (operation != kOpAppend) {
    edits_.Mark(id, static_cast<int32_t>(operation), count);
    edits_.SupersedeUnits(id);
  }
  if (operation != kOpDelete) edits_.AppendUnit(text, length, id, operation == kOpModify);
  return true;
}

}  // namespace veltra
