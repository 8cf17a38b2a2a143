// def_match.h: reading encoded DEF items and sememe-role runs for the DEF, relative and ditto
// searches.
//
// The searches compare candidates item by item on the encoded bytes of their DEFs (layout in
// records/def_codec.h). A record is at most 255 bytes, so its DEF is read only as far as the
// record's length byte says: a header that claims more items than the record holds is
// clipped, and the missing items match nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/knowledge_base.h"
#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "records/def_codec.h"

namespace veltra {

constexpr int kMaxHeads = 31;                // head list of the relative search
constexpr int32_t kModeProperMask = 0xFEFF;  // a search mode without its English bit

// The encoded DEF of one record, bounded by the bytes the record holds.
class DefView {
 public:
  DefView() = default;
  DefView(const uint8_t* encoded, int size)
      : bytes_(encoded), size_(size > 0 ? size : 0), header_(size_ > 0 ? encoded[0] : 0) {
    const int held = size_ > 0 ? (size_ - 1) / 4 : 0;
    const int stated = header_ & 0x0F;
    count_ = stated < held ? stated : held;
  }

  uint8_t header() const { return header_; }
  // Items the header states, as far as the record holds them.
  int count() const { return count_; }
  uint8_t role(int i) const { return bytes_[1 + 4 * i]; }
  uint8_t symbol(int i) const { return bytes_[2 + 4 * i]; }
  uint16_t sememe(int i) const { return LoadLe16(bytes_ + 3 + 4 * i); }
  // The text stored after the items up to its NUL (or the record's end); empty when the
  // header states more items than the record holds.
  std::string_view ExtraText() const {
    const int start = 1 + 4 * (header_ & 0x0F);
    if (size_ <= start) return {};
    int end = start;
    while (end < size_ && bytes_[end] != 0) ++end;
    return std::string_view(reinterpret_cast<const char*>(bytes_ + start), end - start);
  }

 private:
  const uint8_t* bytes_ = nullptr;
  int size_ = 0;
  uint8_t header_ = 0;
  int count_ = 0;
};

// The encoded DEF of record id (1 to the record count).
inline DefView RecordDef(const KnowledgeBase& kb, int32_t id) {
  const uint8_t* record = kb.image()->records().At(id);
  const uint8_t* encoded = record + record[10];
  return DefView(encoded, static_cast<int>(record + record[0] - encoded));
}

// Positions [begin, end) of the run of (sememe, role) in the sememe-role postings.
struct PostingRun {
  int32_t begin = 0;
  int32_t end = 0;
};

// The run of (sememe, role) read from the start table; empty for the placeholder sememe,
// for indexes outside the tables, for the last cell (whose end the table does not hold) and
// for starts that are out of order or beyond the postings.
inline PostingRun SememeRoleRun(Int32View starts, uint16_t sememe, uint8_t role) {
  if (sememe >= kSememeCount || role >= kRoleCount) return {};
  const size_t cell = size_t{sememe} * kRoleCount + role;
  if (cell + 1 >= kPairCount) return {};
  const int32_t begin = starts[cell], end = starts[cell + 1];
  if (begin < 0 || end < begin || end > starts[kPairCount - 1]) return {};
  return {begin, end};
}

// The items of a DEF as a working copy that a search may alter.
inline DefItems ReadItems(const DefView& def) {
  DefItems items;
  items.count = static_cast<uint8_t>(def.count());
  for (int i = 0; i < def.count(); ++i) {
    items.roles[i] = def.role(i);
    items.symbols[i] = def.symbol(i);
    items.sememes[i] = def.sememe(i);
  }
  return items;
}

// Orders a filled group by the word of the searched language; an empty group stays as it is.
inline void OrderGroupByWord(const KnowledgeBase& kb, HitGroup* group, bool english) {
  if (group->count <= 0) return;
  if (english) {
    kb.OrderHitGroupByEnglish(group);
  } else {
    kb.OrderHitGroupByChinese(group);
  }
}

// Index of an entry of keys (count entries, ascending) that holds sememe, by halving; not
// necessarily the first such entry. kNotFound16 when none does.
uint16_t FindPairIndex(UInt16View keys, uint16_t count, uint16_t sememe);

}  // namespace veltra
