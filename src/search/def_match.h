// def_match.h: reading encoded DEF items and sememe-role runs for the DEF, relative and ditto
// searches.
//
// The searches compare candidates item by item on the encoded bytes of their DEFs
// (records/def_view.h).
#pragma once

#include <cstdint>

#include "engine/knowledge_base.h"
#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "records/def_codec.h"
#include "records/def_view.h"

namespace veltra {

constexpr int kMaxHeads = 31;                // head list of the relative search
constexpr int32_t kModeProperMask = 0xFEFF;  // a search mode without its English bit

// The encoded DEF of record id (1 to the record count).
inline DefView RecordDef(const KnowledgeBase& kb, int32_t id) {
  return DefOfRecord(kb.image()->records().At(id));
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
