// edit_session.cc: storing, superseding and finding staged units.
#include "edit/edit_session.h"

#include <algorithm>
#include <cstring>

#include "engine/le_bytes.h"

namespace veltra {
namespace {

constexpr int kStoredHead = 2;  // the 16-bit length in front of the text
constexpr int kIdBytes = 4;     // what a unit's id adds to unit_bytes()

uint8_t* OpWordOf(uint8_t* stored) { return stored + kStoredHead + kOpWordOffset; }

// Room for at least need elements, growing geometrically.
template <typename T>
void Reserve(std::vector<T>* v, size_t need) {
  if (v->capacity() < need) v->reserve(std::max(need, 2 * v->capacity()));
}

}  // namespace

int32_t OpFromUnit(const char* text) {
  const char* word = text + kOpWordOffset;
  if (std::memcmp(word, kWordModify, kOpWordLength) == 0) return kNoModified;
  if (std::memcmp(word, kWordAppend, kOpWordLength) == 0) return 0;
  return kNoDeleted;
}

int32_t EditSession::UnitId(int k) const {
  if (k < 0 || static_cast<size_t>(k) >= ids_.size()) return 0;
  return ids_[static_cast<size_t>(k)];
}

const uint8_t* EditSession::UnitAt(int k) const {
  if (k < 0 || static_cast<size_t>(k) >= ids_.size()) return nullptr;
  return units_.data() + offsets_[static_cast<size_t>(k)];
}

int32_t EditSession::LatestUnitOf(int32_t id) const {
  if (id > 0 && static_cast<size_t>(id) < latest_.size()) return latest_[static_cast<size_t>(id)];
  // Ids beyond the records (appends naming no record) are not chained: search them.
  for (size_t k = ids_.size(); k-- > 0;) {
    if (ids_[k] == id) return static_cast<int32_t>(k);
  }
  return -1;
}

void EditSession::ReserveUnit(uint16_t length, int32_t record_count) {
  if (latest_.empty()) latest_.assign(static_cast<size_t>(record_count) + 1, -1);
  const size_t n = ids_.size() + 1;
  veltra::Reserve(&ids_, n);
  veltra::Reserve(&offsets_, n);
  veltra::Reserve(&previous_, n);
  veltra::Reserve(&units_, units_.size() + kStoredHead + length);
}

void EditSession::SupersedeUnits(int32_t id) {
  if (id <= 0 || static_cast<size_t>(id) >= latest_.size()) return;
  // Newest first. Every supersede marks all the units of its record, so the first unit
  // already marked means every older one is marked too.
  for (int32_t k = latest_[static_cast<size_t>(id)]; k >= 0;
       k = previous_[static_cast<size_t>(k)]) {
    uint8_t* word = OpWordOf(units_.data() + offsets_[static_cast<size_t>(k)]);
    if (std::memcmp(word, kWordDelete, kOpWordLength) == 0) break;
    std::memcpy(word, kWordDelete, kOpWordLength);
  }
}

void EditSession::AppendUnit(const char* text, uint16_t length, int32_t id, bool modify) {
  const size_t at = units_.size();
  const auto index = static_cast<int32_t>(ids_.size());
  units_.resize(at + kStoredHead + length);
  uint8_t* stored = units_.data() + at;
  StoreLe16(stored, length);
  std::memcpy(stored + kStoredHead, text, length);
  std::memcpy(OpWordOf(stored), modify ? kWordModify : kWordAppend, kOpWordLength);
  ids_.push_back(id);
  offsets_.push_back(static_cast<uint32_t>(at));
  int32_t previous = -1;
  if (id > 0 && static_cast<size_t>(id) < latest_.size()) {
    previous = latest_[static_cast<size_t>(id)];
    latest_[static_cast<size_t>(id)] = index;
  }
  previous_.push_back(previous);
  unit_bytes_ += length + kStoredHead + kIdBytes;
}

void EditSession::Clear() { *this = EditSession(); }

}  // namespace veltra
