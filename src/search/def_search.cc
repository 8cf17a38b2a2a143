// def_search.cc: same, opposite and counterpart definitions (VSearchDEF).
//
// Each hit of the exact word search gives one or more groups of records whose encoded DEF
// matches the hit's, compared item by item on (sememe, role) runs and symbol bytes, never
// on DEF text.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/knowledge_base.h"
#include "search/def_match.h"

namespace veltra {

uint16_t FindPairIndex(UInt16View keys, uint16_t count, uint16_t sememe) {
  if (count == 0) return kNotFound16;
  int lo = 0, hi = count, mid = hi / 2;
  for (;;) {
    if (keys[mid] == sememe) return static_cast<uint16_t>(mid);
    if (mid == lo && mid == hi - 1) return kNotFound16;
    if (keys[mid] > sememe) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (lo + hi) / 2;
  }
}

namespace {

// Every current record whose DEF has the header and the items, in the order they are
// appended to a group: run order for one item, ascending ids for several.
void CollectMatches(const KnowledgeBase& kb, uint8_t header, const DefItems& items,
                    std::vector<int32_t>* matched) {
  const int n = header & 0x0F;
  const Image& image = *kb.image();
  const Int32View starts = image.sememe_role_starts();
  const Int32View postings = image.sememe_role_postings();
  // Candidate id, met in the run of source item i, has the header and item i's symbol.
  auto qualifies = [&](int32_t id, int i) {
    if (!kb.IsCurrentId(id)) return false;
    const DefView def = RecordDef(kb, id);
    return def.header() == header && i < def.count() && def.symbol(i) == items.symbols[i];
  };

  if (n == 1) {
    const PostingRun run = SememeRoleRun(starts, items.sememes[0], items.roles[0]);
    for (int32_t p = run.begin; p < run.end; ++p) {
      const int32_t id = postings[static_cast<size_t>(p)];
      if (qualifies(id, 0)) matched->push_back(id);
    }
  } else if (n >= 2) {
    // A record matches when it qualifies exactly n times over the n runs. Each run's
    // qualifying ids are gathered in this call, ascending as the run is, and counted by
    // merging them, so the search needs no table over all records, and the matches come out
    // in ascending id order.
    std::vector<int32_t> met[kMaxDefItems];
    size_t at[kMaxDefItems] = {};
    for (int i = 0; i < n; ++i) {
      const PostingRun run = SememeRoleRun(starts, items.sememes[i], items.roles[i]);
      met[i].reserve(static_cast<size_t>(run.end - run.begin));
      for (int32_t p = run.begin; p < run.end; ++p) {
        const int32_t id = postings[static_cast<size_t>(p)];
        if (qualifies(id, i)) met[i].push_back(id);
      }
    }
    for (;;) {
      int32_t lowest = INT32_MAX;
      for (int i = 0; i < n; ++i) {
        if (at[i] < met[i].size()) lowest = std::min(lowest, met[i][at[i]]);
      }
      if (lowest == INT32_MAX) break;
      // A record listed twice in one run counts twice, so a DEF holding one pair twice
      // overshoots n and matches nothing.
      int count = 0;
      for (int i = 0; i < n; ++i) {
        for (; at[i] < met[i].size() && met[i][at[i]] == lowest; ++at[i]) ++count;
      }
      if (count == n) matched->push_back(lowest);
    }
  }
  // A DEF without items matches nothing.
}

// Appends ids to group from *running on, as far as the group has room, and sets its count.
void AppendToGroup(HitGroup* group, const int32_t* ids, size_t count, int* running) {
  for (size_t k = 0; k < count && *running < kGroupIds; ++k) group->ids[(*running)++] = ids[k];
  group->count = *running;
}

// Moves the ids that keep accepts down to the front, in their order; returns how many.
template <typename Keep>
int KeepIds(int32_t* ids, int count, Keep&& keep) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (keep(ids[i])) ids[kept++] = ids[i];
  }
  return kept;
}

// Accepts the records whose field equals that of record source.
class SameFieldAs {
 public:
  SameFieldAs(const KnowledgeBase& kb, int32_t source, Field field) : kb_(kb), field_(field) {
    ReadRecordField(kb.Names(), kb.image()->records().At(source), field, want_);
  }
  bool operator()(int32_t id) const {
    char have[kFieldBufferSize];
    ReadRecordField(kb_.Names(), kb_.image()->records().At(id), field_, have);
    return std::strcmp(want_, have) == 0;
  }

 private:
  const KnowledgeBase& kb_;
  Field field_;
  char want_[kFieldBufferSize];
};

// Accepts the records whose DEF extra text equals that of record source.
class SameExtraTextAs {
 public:
  SameExtraTextAs(const KnowledgeBase& kb, int32_t source)
      : kb_(kb), own_(RecordDef(kb, source).ExtraText()) {}
  bool operator()(int32_t id) const { return RecordDef(kb_, id).ExtraText() == own_; }

 private:
  const KnowledgeBase& kb_;
  std::string_view own_;
};

}  // namespace

void KnowledgeBase::MatchItems(HitGroup* group, uint8_t header, const DefItems& items,
                               int* running) const {
  std::vector<int32_t> matched;
  CollectMatches(*this, header, items, &matched);
  AppendToGroup(group, matched.data(), matched.size(), running);
}

namespace {

// Mode 0x2001: one group per hit, empty groups included.
int SameDefinition(const KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    const uint8_t header = def.header();
    HitGroup* group = &groups[g++];
    group->source = h;
    std::vector<int32_t> matched;
    CollectMatches(kb, header, ReadItems(def), &matched);
    // Both filters run on every match before the group's limit cuts the list, so that the
    // records kept are those of the hit's word; the extra-text filter runs before the ordering
    // collapses the group by word, so that the word keeps the record with the hit's own text.
    int count = static_cast<int>(matched.size());
    count = KeepIds(matched.data(), count, SameFieldAs(kb, h, english ? Field::kWC : Field::kWE));
    if (header > 128) count = KeepIds(matched.data(), count, SameExtraTextAs(kb, h));
    int running = 0;
    AppendToGroup(group, matched.data(), static_cast<size_t>(count), &running);
    OrderGroupByWord(kb, group, english);
  }
  return g;
}

// The first entry of sememe in keys, or kNotFound16.
int FirstPairEntry(UInt16View keys, uint16_t count, uint16_t sememe) {
  int e = FindPairIndex(keys, count, sememe);
  if (e == kNotFound16) return kNotFound16;
  while (e > 0 && keys[e - 1] == sememe) --e;
  return e;
}

// Mode 0x2002: the value sememe (item 3) of an attribute-value DEF replaced by each of its
// counterparts, the polarity item swapped for the first counterpart.
int OppositeValue(const KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  const uint16_t avalue = kb.KeySememes()[0], desired = kb.KeySememes()[1],
                 undesired = kb.KeySememes()[3];
  const Image& image = *kb.image();
  const UInt16View keys = image.value_pair_keys(), values = image.value_pair_values();
  const uint16_t pairs = image.value_pair_count();
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    if (def.count() < 3 || def.sememe(0) != avalue) continue;
    const uint16_t key = def.sememe(2);
    const int first = FirstPairEntry(keys, pairs, key);
    if (first == kNotFound16) continue;
    const uint8_t header = def.header();
    const int n = header & 0x0F;
    uint8_t working_header = header;
    DefItems working;
    for (int e = first; e < pairs && keys[e] == key && g < kMaxGroups; ++e) {
      int running = 0;
      if (e == first) working = ReadItems(def);
      working.sememes[2] = values[e];
      HitGroup* group = &groups[g++];
      group->source = h;
      const uint16_t last = working.sememes[n - 1];
      if (e == first && (last == desired || last == undesired)) {
        working.sememes[n - 1] = last == desired ? undesired : desired;
        kb.MatchItems(group, working_header, working, &running);
        // Then the records that leave the polarity out; later counterparts keep this header.
        working_header = static_cast<uint8_t>(header - 1);
        kb.MatchItems(group, working_header, working, &running);
      } else {
        kb.MatchItems(group, working_header, working, &running);
      }
      OrderGroupByWord(kb, group, english);
    }
  }
  return g;
}

// Mode 0x2003: the head sememe (item 1) replaced by each of its counterparts.
int CounterpartHead(const KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  const Image& image = *kb.image();
  const UInt16View keys = image.head_pair_keys(), values = image.head_pair_values();
  const uint16_t pairs = image.head_pair_count();
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    if (def.count() < 1) continue;
    const uint16_t key = def.sememe(0);
    const int first = FirstPairEntry(keys, pairs, key);
    if (first == kNotFound16) continue;
    DefItems working;
    for (int e = first; e < pairs && keys[e] == key && g < kMaxGroups; ++e) {
      int running = 0;
      if (e == first) working = ReadItems(def);
      working.sememes[0] = values[e];
      HitGroup* group = &groups[g++];
      group->source = h;
      kb.MatchItems(group, def.header(), working, &running);
      OrderGroupByWord(kb, group, english);
    }
  }
  return g;
}

}  // namespace

int32_t KnowledgeBase::SearchDEF(const char* word, HitGroup* groups, int32_t mode) const {
  const bool english = (mode & VELTRA_ENGLISH) != 0;
  auto hits = std::make_unique<HitList>();
  SearchExactWord(word, english, hits.get());
  switch (mode & kModeProperMask) {
    case VELTRA_DEF_SAME:
      return SameDefinition(*this, *hits, groups, english);
    case VELTRA_DEF_OPPOSITE_VALUE:
      return OppositeValue(*this, *hits, groups, english);
    case VELTRA_DEF_COUNTERPART_HEAD:
      return CounterpartHead(*this, *hits, groups, english);
    default:
      return -1;
  }
}

}  // namespace veltra
