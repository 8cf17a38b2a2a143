// result_order.cc: ordering hit lists and hit groups and keeping one record per entry.
//
// The order is that of fixed-width rows sorted as strings (row_table.h): by the first field
// padded with spaces, then by the second field (the DEF text) padded with spaces, then by NO;
// of each run of rows with equal padded fields the one with the smallest NO stays. The rows
// are not built: hits are sorted in place by a comparison that reads the words where the
// records hold them as if they were padded, and a DEF is decoded only for hits whose first
// fields tie. Marked records are dropped: their texts wait in the temporary unit store and the
// cursor would not read them.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/knowledge_base.h"
#include "search/def_texts.h"

namespace veltra {
namespace {

enum class Collapse {
  kKeyPart,   // rows whose padded fields are equal
  kFullText,  // consecutive rows whose first fields are equal as unpadded texts
};

// Compares a and b as the columns of two rows compare: each padded with spaces to the
// longer's length, byte by byte as unsigned values.
int PaddedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c;
  }
  const bool a_longer = a.size() > b.size();
  const std::string_view rest = a_longer ? a.substr(n) : b.substr(n);
  for (const char ch : rest) {
    const auto x = static_cast<uint8_t>(ch);
    if (x != ' ') return (x > ' ') == a_longer ? 1 : -1;
  }
  return 0;
}

struct Hit {
  int32_t id;  // the record's NO, which is its id
  std::string_view first;
};

// Sorts hits by (padded first field, id).
void SortHits(std::vector<Hit>* hits) {
  auto before = [](const Hit& a, const Hit& b) {
    const int c = PaddedCompare(a.first, b.first);
    return c != 0 ? c < 0 : a.id < b.id;
  };
  // Hits taken from index runs or ranges of the stored order mostly come sorted already.
  if (!std::is_sorted(hits->begin(), hits->end(), before)) {
    std::sort(hits->begin(), hits->end(), before);
  }
}

// Orders ids[0, count) in place by (first field, DEF text if def_second, NO) and keeps one id
// per run of equal keys. Returns the number of ids kept.
int32_t OrderIds(const KnowledgeBase& kb, int32_t* ids, int32_t count, Field first, bool def_second,
                 Collapse collapse) {
  if (count == 1) return kb.IsCurrentId(ids[0]) ? 1 : 0;
  const RecordSet& records = kb.image()->records();
  DefTexts defs(kb.Names());
  std::vector<Hit> hits;
  hits.reserve(static_cast<size_t>(count));  // one allocation; a result has few hits
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = ids[i];
    if (!kb.IsCurrentId(id)) continue;
    const uint8_t* record = records.At(id);
    hits.push_back({id, first == Field::kDEF ? defs.Of(record) : RecordText(record, first)});
  }
  SortHits(&hits);

  int32_t kept = 0;
  std::vector<Hit> tied;
  for (size_t g = 0; g < hits.size();) {
    // [g, end): a run of hits whose padded first fields are equal, by id.
    size_t end = g + 1;
    while (end < hits.size() && PaddedCompare(hits[end].first, hits[g].first) == 0) ++end;
    if (collapse == Collapse::kFullText) {
      for (size_t j = g; j < end; ++j) {
        if (j == g || hits[j].first != hits[j - 1].first) ids[kept++] = hits[j].id;
      }
    } else if (!def_second || end - g == 1) {
      ids[kept++] = hits[g].id;
    } else {
      tied.clear();
      for (size_t j = g; j < end; ++j)
        tied.push_back({hits[j].id, defs.Of(records.At(hits[j].id))});
      SortHits(&tied);
      for (size_t j = 0; j < tied.size(); ++j) {
        if (j == 0 || PaddedCompare(tied[j].first, tied[j - 1].first) != 0) {
          ids[kept++] = tied[j].id;
        }
      }
    }
    g = end;
  }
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
