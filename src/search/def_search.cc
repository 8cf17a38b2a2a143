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

uint16_t FindPairIndex(UInt16Array keys, uint16_t count, uint16_t sememe) {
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

void KnowledgeBase::MatchItems(HitGroup* group, uint8_t header, const DefItems& items,
                               int* running) {
  const int n = header & 0x0F;
  // Candidate id, met in the run of source item i, has the header and item i's symbol.
  auto qualifies = [&](int32_t id, int i) {
    if (!IsCurrentRecord(*this, id)) return false;
    const DefView def = RecordDef(*this, id);
    return def.header() == header && i < def.count() && def.symbol(i) == items.symbols[i];
  };
  auto append = [&](int32_t id) {
    if (*running < kGroupIds) group->ids[(*running)++] = id;
  };

  if (n == 1) {
    const PostingRun run = SememeRoleRun(SememeRoleStarts, items.sememes[0], items.roles[0]);
    for (int32_t p = run.begin; p < run.end; ++p) {
      const int32_t id = SememeRolePostings[p];
      if (qualifies(id, 0)) append(id);
    }
  } else if (n >= 2 && HitCounters != nullptr) {
    // A record matches when its counter reaches exactly n over the n runs. Only the ids the
    // runs name can count, so only their counters are cleared and read, and the matches are
    // put into ascending id order as a full scan of the counters would give them.
    PostingRun runs[kMaxDefItems];
    for (int i = 0; i < n; ++i) {
      runs[i] = SememeRoleRun(SememeRoleStarts, items.sememes[i], items.roles[i]);
    }
    auto for_each_listed = [&](auto&& visit) {
      for (int i = 0; i < n; ++i) {
        for (int32_t p = runs[i].begin; p < runs[i].end; ++p) {
          const int32_t id = SememeRolePostings[p];
          if (id >= 1 && id <= RecordCount) visit(id, i);
        }
      }
    };
    for_each_listed([&](int32_t id, int) { HitCounters[id] = 0; });
    // A record listed twice in one run counts twice, so a DEF holding one pair twice
    // overshoots n and matches nothing.
    for_each_listed([&](int32_t id, int i) {
      if (qualifies(id, i)) ++HitCounters[id];
    });
    std::vector<int32_t> matched;
    for_each_listed([&](int32_t id, int) {
      if (HitCounters[id] == n) {
        matched.push_back(id);
        HitCounters[id] = 0;  // taken once
      }
    });
    std::sort(matched.begin(), matched.end());
    for (int32_t id : matched) append(id);
  }
  // A DEF without items matches nothing.
  group->count = *running;
}

namespace {

// Keeps the ids of group whose field equals that of record source, in their order.
void KeepSameField(KnowledgeBase& kb, HitGroup* group, int32_t source, Field field) {
  char want[kFieldBufferSize], have[kFieldBufferSize];
  kb.RecordCursor.GetFieldAt(kb.RecordOffsets[source], field, want);
  int kept = 0;
  for (int i = 0; i < group->count; ++i) {
    const int32_t id = group->ids[i];
    kb.RecordCursor.GetFieldAt(kb.RecordOffsets[id], field, have);
    if (std::strcmp(want, have) == 0) group->ids[kept++] = id;
  }
  group->count = kept;
}

// Mode 0x2001: one group per hit, empty groups included.
int SameDefinition(KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    const uint8_t header = def.header();
    HitGroup* group = &groups[g++];
    group->source = h;
    int running = 0;
    kb.MatchItems(group, header, ReadItems(def), &running);
    if (group->count > 0) {
      if (english) {
        kb.KeepSameChineseWord(group, h);
      } else {
        kb.KeepSameEnglishWord(group, h);
      }
    }
    // Filtered before the ordering collapses the group by word, so that the word keeps the
    // record whose extra text is the hit's own.
    if (header > 128) kb.KeepSameExtraText(group, h);
    OrderGroupByWord(kb, group, english);
  }
  return g;
}

// The first entry of sememe in keys, or kNotFound16.
int FirstPairEntry(UInt16Array keys, uint16_t count, uint16_t sememe) {
  int e = FindPairIndex(keys, count, sememe);
  if (e == kNotFound16) return kNotFound16;
  while (e > 0 && keys[e - 1] == sememe) --e;
  return e;
}

// Mode 0x2002: the value sememe (item 3) of an attribute-value DEF replaced by each of its
// counterparts, the polarity item swapped for the first counterpart.
int OppositeValue(KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  const uint16_t avalue = kb.KeySememes[0], desired = kb.KeySememes[1],
                 undesired = kb.KeySememes[3];
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    if (def.count() < 3 || def.sememe(0) != avalue) continue;
    const uint16_t key = def.sememe(2);
    const int first = FirstPairEntry(kb.ValuePairKeys, kb.ValuePairCount, key);
    if (first == kNotFound16) continue;
    const uint8_t header = def.header();
    const int n = header & 0x0F;
    uint8_t working_header = header;
    DefItems working;
    for (int e = first; e < kb.ValuePairCount && kb.ValuePairKeys[e] == key && g < kMaxGroups;
         ++e) {
      int running = 0;
      if (e == first) working = ReadItems(def);
      working.sememes[2] = kb.ValuePairValues[e];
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
int CounterpartHead(KnowledgeBase& kb, const HitList& hits, HitGroup* groups, bool english) {
  int g = 0;
  for (int q = 0; q < hits.count && g < kMaxGroups; ++q) {
    const int32_t h = hits.ids[q];
    const DefView def = RecordDef(kb, h);
    if (def.count() < 1) continue;
    const uint16_t key = def.sememe(0);
    const int first = FirstPairEntry(kb.HeadPairKeys, kb.HeadPairCount, key);
    if (first == kNotFound16) continue;
    DefItems working;
    for (int e = first; e < kb.HeadPairCount && kb.HeadPairKeys[e] == key && g < kMaxGroups; ++e) {
      int running = 0;
      if (e == first) working = ReadItems(def);
      working.sememes[0] = kb.HeadPairValues[e];
      HitGroup* group = &groups[g++];
      group->source = h;
      kb.MatchItems(group, def.header(), working, &running);
      OrderGroupByWord(kb, group, english);
    }
  }
  return g;
}

}  // namespace

void KnowledgeBase::KeepSameEnglishWord(HitGroup* group, int32_t source) {
  KeepSameField(*this, group, source, Field::kWE);
}

void KnowledgeBase::KeepSameChineseWord(HitGroup* group, int32_t source) {
  KeepSameField(*this, group, source, Field::kWC);
}

void KnowledgeBase::KeepSameExtraText(HitGroup* group, int32_t source) {
  const DefView own = RecordDef(*this, source);
  int kept = 0;
  for (int i = 0; i < group->count; ++i) {
    const int32_t id = group->ids[i];
    if (RecordDef(*this, id).ExtraText() == own.ExtraText()) group->ids[kept++] = id;
  }
  group->count = kept;
}

int32_t KnowledgeBase::SearchDEF(const char* word, HitGroup* groups, int32_t mode) {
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
