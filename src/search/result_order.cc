// result_order.cc: ordering hit lists and hit groups and keeping one record per entry.
//
// Each hit's deciding fields are rendered into a space-padded row ending in its NO (see
// row_table.h); the rows are sorted as strings and the NOs read back, one per run of rows
// with equal keys, which is the smallest NO of the run. Marked records are dropped: their
// texts wait in the temporary unit store and the cursor would not read them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "search/row_table.h"

namespace veltra {
namespace {

enum class Collapse {
  kKeyPart,   // rows whose key parts are equal byte for byte
  kFullText,  // rows whose first fields are equal as unpadded texts
};

struct RenderedHit {
  int32_t no;
  size_t first;  // offsets into the arena
  int32_t first_length;
  size_t second;
  int32_t second_length;
};

// Orders ids[0, count) in place by (first field, DEF text if def_second, NO) and keeps one id
// per run of equal keys. Returns the number of ids kept.
int32_t OrderIds(const KnowledgeBase& kb, int32_t* ids, int32_t count, Field first, bool def_second,
                 Collapse collapse) {
  std::string arena;
  std::vector<RenderedHit> hits;
  hits.reserve(static_cast<size_t>(count));
  int32_t w1 = 0, w2 = 0;
  char text[kDefTextSize];
  RecordCursor cursor = kb.Cursor();
  const Int32View offsets = kb.image()->records().offsets;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = ids[i];
    if (!kb.IsCurrentId(id) || !cursor.MoveTo(offsets[id])) continue;
    RenderedHit hit{};
    hit.no = cursor.GetNo();
    cursor.GetField(first, text);
    hit.first = arena.size();
    hit.first_length = static_cast<int32_t>(std::strlen(text));
    arena.append(text, static_cast<size_t>(hit.first_length));
    if (def_second) {
      cursor.GetField(Field::kDEF, text);
      hit.second = arena.size();
      hit.second_length = static_cast<int32_t>(std::strlen(text));
      arena.append(text, static_cast<size_t>(hit.second_length));
    }
    w1 = std::max(w1, hit.first_length);
    w2 = std::max(w2, hit.second_length);
    hits.push_back(hit);
  }
  if (hits.empty()) return 0;

  const auto n = static_cast<int32_t>(hits.size());
  const int32_t key_width = w1 + w2;
  const int32_t width = key_width + 7;
  RowTable table = MakeRowTable(width, n);
  for (int32_t i = 0; i < n; ++i) {
    const RenderedHit& hit = hits[static_cast<size_t>(i)];
    char* row = table.rows[i];
    PutRowText(row, 0, arena.data() + hit.first, hit.first_length);
    if (def_second) PutRowText(row, w1, arena.data() + hit.second, hit.second_length);
    PutRowNo(row, key_width, hit.no);
  }
  SortRows(table.rows, n);

  auto hit_of = [&](const char* row) -> const RenderedHit& {
    return hits[static_cast<size_t>((row - table.block) / width)];
  };
  int32_t kept = 0;
  ids[kept++] = RowNo(table.rows[0], key_width);
  for (int32_t j = 1; j < n; ++j) {
    const char* row = table.rows[j];
    const char* previous = table.rows[j - 1];
    bool differs;
    if (collapse == Collapse::kKeyPart) {
      differs = std::memcmp(row, previous, static_cast<size_t>(key_width)) != 0;
    } else {
      const RenderedHit& a = hit_of(row);
      const RenderedHit& b = hit_of(previous);
      differs = a.first_length != b.first_length ||
                std::memcmp(arena.data() + a.first, arena.data() + b.first,
                            static_cast<size_t>(a.first_length)) != 0;
    }
    if (differs) ids[kept++] = RowNo(row, key_width);
  }
  FreeRowTable(&table);
  return kept;
}

int32_t ListCount(const HitList* hits) { return std::clamp(hits->count, 0, kMaxHits); }
int32_t GroupCount(const HitGroup* group) { return std::clamp(group->count, 0, kGroupIds); }

}  // namespace

void KnowledgeBase::OrderHitListByChinese(HitList* hits) const {
  hits->count = OrderIds(*this, hits->ids, ListCount(hits), Field::kWC, true, Collapse::kKeyPart);
}

void KnowledgeBase::OrderHitListByEnglish(HitList* hits) const {
  hits->count = OrderIds(*this, hits->ids, ListCount(hits), Field::kWE, true, Collapse::kKeyPart);
}

void KnowledgeBase::OrderHitGroupByChinese(HitGroup* group) const {
  group->count =
      OrderIds(*this, group->ids, GroupCount(group), Field::kWC, false, Collapse::kKeyPart);
}

void KnowledgeBase::OrderHitGroupByEnglish(HitGroup* group) const {
  group->count =
      OrderIds(*this, group->ids, GroupCount(group), Field::kWE, false, Collapse::kKeyPart);
}

int32_t KnowledgeBase::OrderSememeHits(HitList* hits) const {
  hits->count =
      OrderIds(*this, hits->ids, ListCount(hits), Field::kDEF, false, Collapse::kFullText);
  return hits->count;
}

int32_t KnowledgeBase::SelectByDEF(const HitList* hits, const char* def, int32_t* out) const {
  const int32_t count = ListCount(hits);
  int32_t written = 0;
  char text[kDefTextSize];
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = hits->ids[i];
    if (!IsCurrentId(id)) continue;
    ReadRecordField(Names(), image_->records().At(id), Field::kDEF, text);
    if (std::strcmp(text, def) == 0) out[written++] = id;
  }
  return written;
}

}  // namespace veltra
