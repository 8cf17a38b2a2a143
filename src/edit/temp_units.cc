// temp_units.cc: the store of staged text units awaiting a commit.
//
// A unit is staged only if the commit can apply it: its eight lines must carry their tags,
// it must parse into a packed record with the current name tables, and a modify or delete
// must name an existing record. A refused
// unit stages and marks nothing, so a later commit never meets a unit it cannot parse.
#include <climits>
#include <cstring>
#include <string>

#include "engine/knowledge_base.h"
#include "records/record_no.h"
#include "records/text_unit.h"

namespace veltra {

namespace {

constexpr uint32_t kOpAppend = 0;
constexpr uint32_t kOpModify = static_cast<uint32_t>(kNoModified);
constexpr uint32_t kOpDelete = static_cast<uint32_t>(kNoDeleted);

constexpr char kNoTag[] = "NO.=";
constexpr int kStoredHead = 2;  // the 16-bit length in front of the text
constexpr int kIdBytes = 4;     // what a unit's id adds to TempUnitBytes

uint8_t* OpWordOf(uint8_t* stored) { return stored + kStoredHead + kOpWordOffset; }

}  // namespace

int32_t OpFromUnit(const char* text) {
  const char* word = text + kOpWordOffset;
  if (std::memcmp(word, kWordModify, kOpWordLength) == 0) return kNoModified;
  if (std::memcmp(word, kWordAppend, kOpWordLength) == 0) return 0;
  return kNoDeleted;
}

bool KnowledgeBase::SaveTempUnit(const char* text, uint16_t length, uint32_t operation) {
  if (operation != kOpAppend && operation != kOpModify && operation != kOpDelete) return false;
  if (length < kOpWordOffset + kOpWordLength || length > kMaxUnitLength) return false;
  if (std::memcmp(text, kNoTag, kOpWordOffset) != 0) return false;
  // The commit and the readers by tag see the stored text, the operation word over the NO
  // digits: check that, so that digits holding an "=" or a line end cannot change the reading.
  std::string stored(text, length);
  stored.replace(kOpWordOffset, kOpWordLength,
                 operation == kOpModify   ? kWordModify
                 : operation == kOpAppend ? kWordAppend
                                          : kWordDelete);
  if (!HasTaggedLines(stored.data(), length)) return false;
  uint8_t record[kMaxRecordLength + 1];
  int32_t parsed_no = 0;
  if (ParseUnitChecked(Names(), stored.data(), length, record, &parsed_no) != UnitError::kNone) {
    return false;
  }
  const int32_t id = ParseNo(text + kOpWordOffset);
  if (operation != kOpAppend && (id < 1 || id > RecordCount)) return false;
  if (operation != kOpDelete && TempUnitBytes > INT32_MAX - (length + kStoredHead + kIdBytes)) {
    return false;
  }

  if (operation != kOpAppend) {
    StoreLe32(RecordArea + RecordOffsets[id] + 1, static_cast<int32_t>(operation));
    SupersedeUnits(id);
  }
  if (operation != kOpDelete) {
    GrowTempUnits(length);
    AppendTempUnit(text, length, id, operation);
  }
  return true;
}

void KnowledgeBase::GrowTempUnits(uint16_t) {
  // The arrays grow geometrically as units are appended; only the store itself is made here.
  if (TempUnits != nullptr) return;
  TempUnits = new TempUnitStore[1];
  TempUnits->latest.assign(static_cast<size_t>(RecordCount) + 1, -1);
}

void KnowledgeBase::AppendTempUnit(const char* text, uint16_t length, int32_t id,
                                   uint32_t operation) {
  TempUnitStore& store = *TempUnits;
  const size_t at = store.units.size();
  const auto index = static_cast<int32_t>(store.ids.size());
  store.units.resize(at + kStoredHead + length);
  uint8_t* stored = store.units.data() + at;
  StoreLe16(stored, length);
  std::memcpy(stored + kStoredHead, text, length);
  std::memcpy(OpWordOf(stored), operation == kOpModify ? kWordModify : kWordAppend, kOpWordLength);
  store.ids.push_back(id);
  store.offsets.push_back(static_cast<uint32_t>(at));
  int32_t previous = -1;
  if (id > 0 && static_cast<size_t>(id) < store.latest.size()) {
    previous = store.latest[id];
    store.latest[id] = index;
  }
  store.previous.push_back(previous);
  TempUnitBytes += length + kStoredHead + kIdBytes;
  ++TempUnitCount;
}

void KnowledgeBase::SupersedeUnits(int32_t id) {
  if (TempUnits == nullptr || id <= 0) return;
  TempUnitStore& store = *TempUnits;
  if (static_cast<size_t>(id) >= store.latest.size()) return;
  // Newest first. Every supersede marks all the units of its record, so the first unit
  // already marked means every older one is marked too.
  for (int32_t k = store.latest[id]; k >= 0; k = store.previous[k]) {
    uint8_t* word = OpWordOf(store.units.data() + store.offsets[k]);
    if (std::memcmp(word, kWordDelete, kOpWordLength) == 0) break;
    std::memcpy(word, kWordDelete, kOpWordLength);
  }
}

int32_t KnowledgeBase::TempUnitId(int index) const {
  if (TempUnits == nullptr || index < 0 || static_cast<size_t>(index) >= TempUnits->ids.size()) {
    return 0;
  }
  return TempUnits->ids[index];
}

const uint8_t* KnowledgeBase::TempUnitAt(int index) const {
  if (TempUnits == nullptr || index < 0 || static_cast<size_t>(index) >= TempUnits->ids.size()) {
    return nullptr;
  }
  return TempUnits->units.data() + TempUnits->offsets[index];
}

}  // namespace veltra
