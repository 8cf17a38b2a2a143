// commit.cc: applying the staged units: parse, sort, merge, re-index, write and reload.
//
// Everything that can fail without ending the process is done before the engine is emptied:
// the new records are parsed, sorted and merged into buffers of their own, and the name
// tables are read once on the side. A commit that returns 0 that early leaves the tables,
// the record area with its marks, the staged units and Veltra.idx as they were, so the host
// can go on editing. Veltra.idx itself is replaced whole by WriteIndexImage.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "edit/sort_key.h"
#include "engine/knowledge_base.h"
#include "records/record_order.h"
#include "records/text_unit.h"

namespace veltra {

namespace {

constexpr uint8_t kLoadNamesOnly = 0x04;
constexpr uint8_t kLoadImageOnly = 0x11;

// The records made from the live staged units, back to back in parse (staging) order.
struct NewRecords {
  std::vector<uint8_t> bytes;
  std::vector<size_t> offsets;
  size_t size() const { return offsets.size(); }
  const uint8_t* at(size_t k) const { return bytes.data() + offsets[k]; }
};

// The merge output, owned by the commit until the new image is written.
struct MergedRecords {
  uint8_t* area = nullptr;
  uint8_t* offsets = nullptr;  // count + 1 entries, entry 0 unused
  int32_t count = 0;
  int32_t bytes = 0;
  void Free() {
    delete[] area;
    delete[] offsets;
    area = offsets = nullptr;
  }
};

// Parses every unit not marked "DELETE" into a packed record whose NO is its operation.
// False when a unit no longer parses (the name tables changed since it was staged).
bool ParseTempUnits(const KnowledgeBase& kb, NewRecords* out) {
  uint8_t record[kMaxRecordLength + 1];
  for (int32_t k = 0; k < kb.TempUnitCount; ++k) {
    const uint8_t* stored = kb.TempUnitAt(k);
    const uint16_t length = LoadLe16(stored);
    const char* text = reinterpret_cast<const char*>(stored + 2);
    if (OpFromUnit(text) == kNoDeleted) continue;
    int32_t no = 0;
    if (ParseUnitChecked(kb.Names(), text, length, record, &no) != UnitError::kNone) return false;
    StoreLe32(record + 1, OpFromUnit(text));
    out->offsets.push_back(out->bytes.size());
    out->bytes.insert(out->bytes.end(), record, record + record[0]);
  }
  return true;
}

// The positions of the new records in key order; equal keys keep their staging order.
std::vector<size_t> SortNewRecords(const NameTables& names, const NewRecords& records) {
  const size_t n = records.size();
  std::vector<std::string> keys(n);
  for (size_t k = 0; k < n; ++k) keys[k] = BuildSortKey(names, records.at(k));
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // std::string compares its chars as unsigned bytes.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Merges the current records with the sorted new ones into a renumbered area. Marked old
// records are dropped, and an old record equal to a new one is replaced by it. Returns the
// bytes written, 0 when no record survives, the buffers cannot be allocated or the count
// would pass the six digits of NO; out then holds nothing.
int32_t MergeRecords(const KnowledgeBase& kb, const NewRecords& fresh,
                     const std::vector<size_t>& order, MergedRecords* out) {
  const int32_t old_count = kb.RecordCount;
  size_t capacity = fresh.bytes.size();
  for (int32_t id = 1; id <= old_count; ++id) capacity += kb.RecordArea[kb.RecordOffsets[id]];
  const size_t most = static_cast<size_t>(old_count) + fresh.size();
  if (capacity == 0 || capacity > INT32_MAX) return 0;
  out->area = new (std::nothrow) uint8_t[capacity];
  out->offsets = new (std::nothrow) uint8_t[4 * (most + 1)];
  if (out->area == nullptr || out->offsets == nullptr) {
    out->Free();
    return 0;
  }
  Int32Array offsets(out->offsets);
  offsets.Set(0, 0);

  const NameTables names = kb.Names();
  int32_t i = 1;
  size_t j = 0;
  size_t written = 0;
  int32_t count = 0;
  while (i <= old_count || j < fresh.size()) {
    const uint8_t* old = i <= old_count ? kb.RecordArea + kb.RecordOffsets[i] : nullptr;
    const uint8_t* next = j < fresh.size() ? fresh.at(order[j]) : nullptr;
    // An exhausted side sorts after everything.
    const int c = old == nullptr ? 1 : next == nullptr ? -1 : CompareRecords(names, old, next);
    const uint8_t* chosen;
    if (c < 0) {
      ++i;
      const auto no = static_cast<uint32_t>(LoadLe32(old + 1));
      if (no == 0 || no > static_cast<uint32_t>(old_count)) continue;  // marked
      chosen = old;
    } else {
      chosen = next;
      ++j;
      if (c == 0) ++i;  // replaced by the new record, whatever its state
    }
    if (LoadLe32(chosen + 1) == kNoDeleted) continue;
    if (count == kMaxRecordCount) {
      out->Free();
      return 0;
    }
    ++count;
    std::memcpy(out->area + written, chosen, chosen[0]);
    StoreLe32(out->area + written + 1, count);
    offsets.Set(static_cast<size_t>(count), static_cast<int32_t>(written));
    written += chosen[0];
  }
  if (count == 0) {
    out->Free();
    return 0;
  }
  out->count = count;
  out->bytes = static_cast<int32_t>(written);
  return out->bytes;
}

// Points every table that lay in the freed buffers nowhere, so a failed reload leaves an
// empty engine rather than dangling tables. The name tables stay: the reload keeps them.
void DetachTables(KnowledgeBase* kb) {
  kb->RecordArea = nullptr;
  kb->TreeArea = nullptr;
  kb->RecordOffsets = Int32Array();
  kb->SememeRolePostings = Int32Array();
  kb->CharPostings = Int32Array();
  kb->WordKeyStarts = Int32Array();
  kb->WordKeyPostings = Int32Array();
  kb->ValuePairKeys = UInt16Array();
  kb->ValuePairValues = UInt16Array();
  kb->HeadPairKeys = UInt16Array();
  kb->HeadPairValues = UInt16Array();
  kb->RecordCount = 0;
  kb->ValuePairCount = 0;
  kb->HeadPairCount = 0;
}

}  // namespace

int32_t KnowledgeBase::CommitUpdatedUnit() {
  if (IndexImage == nullptr) return 0;
  MergedRecords merged;
  {
    NewRecords fresh;
    if (!ParseTempUnits(*this, &fresh)) return 0;
    const std::vector<size_t> order = SortNewRecords(Names(), fresh);
    if (MergeRecords(*this, fresh, order, &merged) == 0) return 0;
  }
  // The rebuild reads the name tables again; make sure they still resolve the key sememes
  // while the engine can still be left as it is.
  if (!std::make_unique<KnowledgeBase>()->LoadData(nullptr, kLoadNamesOnly)) {
    merged.Free();
    return 0;
  }

  ReleaseWorkBuffers();
  // A drawing not saved before the commit would be dropped by Reset: release it.
  delete[] TreeText;
  TreeText = nullptr;
  Reset();
  AttachIndexImage();  // the old image: trees, pair tables, a writable WordKeyStarts
  RecordArea = merged.area;
  RecordOffsets = Int32Array(merged.offsets);
  RecordCount = merged.count;
  const bool names_resolved = LoadData(nullptr, kLoadNamesOnly);
  if (IndexImage == nullptr) {
    // The name file broke since the check above and the loader emptied the engine.
    merged.Free();
    DetachTables(this);
    return 0;
  }
  BuildSearchIndexes();
  WriteIndexImage(merged.bytes);

  delete[] SememeRolePostings.bytes();
  delete[] CharPostings.bytes();
  delete[] WordKeyPostings.bytes();
  merged.Free();
  delete[] IndexImage;
  IndexImage = nullptr;
  DetachTables(this);

  const bool reloaded = LoadData(nullptr, kLoadImageOnly);
  return names_resolved && reloaded ? RecordCount : 0;
}

}  // namespace veltra
