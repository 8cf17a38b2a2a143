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
#include "search/search_indexes.h"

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

// How many times the counting of MatchItems meets the record of def over the runs of the n
// source items: in the run of item i, once for every item of def posted under item i's
// (sememe, role) pair, when def has the header and its item i has item i's symbol. The
// record matches when it is met exactly n times.
int TimesCounted(const DefView& def, uint8_t header, const DefItems& items, int n) {
  if (def.header() != header) return 0;
  int times = 0;
  for (int i = 0; i < n; ++i) {
    if (i >= def.count() || def.symbol(i) != items.symbols[i]) continue;
    const int pair = IndexedPair(items.sememes[i], items.roles[i]);
    if (pair < 0) continue;  // in no run
    for (int k = 0; k < def.count(); ++k) {
      times += IndexedPair(def.sememe(k), def.role(k)) == pair ? 1 : 0;
    }
  }
  return times;
}

// Every current record whose DEF has the header and the items, in the order they are
// appended to a group: run order for one item, ascending ids for several.
//
// With one item, the record is met once in the item's run at most (it has no other item).
// With several, a record met n times stands in the run of every item, unless its DEF holds
// one pair twice and is met twice there: so the candidates are the shortest of the runs and
// the few records that hold a pair twice (search/search_aids.h), each counted from its DEF.
void CollectMatches(const KnowledgeBase& kb, uint8_t header, const DefItems& items,
                    std::vector<int32_t>* matched) {
  const int n = header & 0x0F;
  if (n == 0) return;  // a DEF without items matches nothing
  const Image& image = *kb.image();
  const Int32View starts = image.sememe_role_starts();
  const Int32View postings = image.sememe_role_postings();
  const RecordSet& records = image.records();
  auto matches = [&](int32_t id) {
    const uint8_t* record = records.At(id);
    return kb.IsCurrentRecord(record) && TimesCounted(DefOfRecord(record), header, items, n) == n;
  };
  PostingRun shortest = SememeRoleRun(starts, items.sememes[0], items.roles[0]);
  for (int i = 1; i < n; ++i) {
    const PostingRun run = SememeRoleRun(starts, items.sememes[i], items.roles[i]);
    if (run.end - run.begin < shortest.end - shortest.begin) shortest = run;
  }
  if (n == 1) {
    for (int32_t p = shortest.begin; p < shortest.end; ++p) {
      const int32_t id = postings[static_cast<size_t>(p)];
      if (matches(id)) matched->push_back(id);
    }
    return;
  }
  const std::vector<int32_t>& twice = image.aids().RepeatedPairRecords();
  size_t t = 0;
  int32_t previous = 0;
  auto consider = [&](int32_t id) {
    if (id != previous && matches(id)) matched->push_back(id);
    previous = id;
  };
  for (int32_t p = shortest.begin; p < shortest.end; ++p) {
    const int32_t id = postings[static_cast<size_t>(p)];
    for (; t < twice.size() && twice[t] < id; ++t) consider(twice[t]);
    consider(id);
  }
  for (; t < twice.size(); ++t) consider(twice[t]);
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
// The ids of the records whose W_E (english: W_C) equals record h's, ascending, from the
// order that holds them side by side: all the records a same-definition group can keep.
// False when there is none to use (the records are not in W_C order).
bool RecordsOfSameWord(const KnowledgeBase& kb, int32_t h, bool english,
                       std::vector<int32_t>* ids) {
  const Image& image = *kb.image();
  const SearchAids& aids = image.aids();
  const RecordSet& records = image.records();
  if (english) {
    if (!aids.wc_ordered()) return false;
    const std::string_view wc = RecordText(records.At(h), Field::kWC);
    const uint8_t* record = nullptr;
    for (int32_t id = aids.ChineseLowerBound(wc, &record);
         id <= records.count && RecordText(record, Field::kWC) == wc; ++id, record += record[0]) {
      ids->push_back(id);
    }
    return true;
  }
  const std::string_view we = RecordText(records.At(h), Field::kWE);
  for (int32_t p = aids.EnglishLowerBound(we); p < records.count; ++p) {
    const uint8_t* record = aids.EnglishRecord(p);
    if (RecordText(record, Field::kWE) != we) break;
    ids->push_back(LoadLe32(record + 1));
  }
  std::sort(ids->begin(), ids->end());
  return true;
}

int SameDefinition(const KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  int g = 0;
  std::vector<int32_t> matched;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    const uint8_t header = def.header();
    const int n = header & 0x0F;
    const DefItems items = ReadItems(def);
    HitGroup* group = &groups[g++];
    group->source = h;
    matched.clear();
    int count = 0;
    if (RecordsOfSameWord(kb, h, english, &matched)) {
      // The group keeps only the records of the hit's word in the other language: those
      // that match among them are the group.
      const RecordSet& records = kb.image()->records();
      count = KeepIds(matched.data(), static_cast<int>(matched.size()), [&](int32_t id) {
        const uint8_t* record = records.At(id);
        return n > 0 && kb.IsCurrentRecord(record) &&
               TimesCounted(DefOfRecord(record), header, items, n) == n;
      });
    } else {
      CollectMatches(kb, header, items, &matched);
      count = KeepIds(matched.data(), static_cast<int>(matched.size()),
                      SameFieldAs(kb, h, english ? Field::kWC : Field::kWE));
    }
    // Both filters run on every match before the group's limit cuts the list, so that the
    // records kept are those of the hit's word; the extra-text filter runs before the ordering
    // collapses the group by word, so that the word keeps the record with the hit's own text.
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
