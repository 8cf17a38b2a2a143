// relative_search.cc: parts, attributes, materials, agents, tools, places and times
// (VSearchRelative).
//
// The head sememe of each plain DEF of the word leads to the records whose DEF points back at
// it: a relation's key sememe first and the head carrying the relation's mark symbol.
#include <memory>

#include "engine/knowledge_base.h"
#include "search/def_match.h"

namespace veltra {
namespace {

// Mark symbols, compared as whole symbol bytes: with "^" set they no longer match.
constexpr uint8_t kMarkPart = '%';
constexpr uint8_t kMarkAttribute = '&';
constexpr uint8_t kMarkMaterial = '?';
constexpr uint8_t kMarkActor = '*';
constexpr uint8_t kMarkSetting = '@';

// Positions in KeySememes.
enum KeySememe {
  kPart = 2,
  kAttribute = 4,
  kMaterial = 5,
  kHuman = 6,
  kTool = 7,
  kInstitutePlace = 8,
  kTime = 9,
  kPlace = 10,
  kBuilding = 11,
  kHouse = 12,
  kRoom = 13,
  kFacilities = 14,
  kOrganization = 15,
  kInstitution = 16,
  kArmy = 17,
  kCommunity = 18,
};

// Position of the candidate's first item with the head sememe, whatever its role; -1 when
// there is none.
int HeadItem(const DefView& def, uint16_t head) {
  for (int i = 0; i < def.count(); ++i) {
    if (def.sememe(i) == head) return i;
  }
  return -1;
}

bool HeadMarked(const DefView& def, uint16_t head, uint8_t mark) {
  const int i = HeadItem(def, head);
  return i >= 0 && def.symbol(i) == mark;
}

// Walks the candidates of head, the records naming it without a role, and appends those that
// match to groups[*group]; a group is kept only when something matched. Every relation asks
// something of the candidate's first sememe: first_ok tells from the search aids which
// candidates may match, so that the others are passed over unread.
template <typename FirstOk, typename Match>
void FillGroup(const KnowledgeBase& kb, HitGroup* groups, uint16_t head, int* group, bool english,
               FirstOk&& first_ok, Match&& match) {
  HitGroup* g = &groups[*group];
  int count = 0;
  const Image& image = *kb.image();
  const uint16_t* first_sememes = image.aids().FirstSememes();
  const PostingRun run = SememeRoleRun(image.sememe_role_starts(), head, 0);
  const Int32View postings = image.sememe_role_postings();
  for (int32_t p = run.begin; p < run.end && count < kGroupIds; ++p) {
    const int32_t id = postings[static_cast<size_t>(p)];
    if (!first_ok(first_sememes[id]) || !kb.IsCurrentId(id)) continue;
    const DefView def = RecordDef(kb, id);
    if (def.count() >= 1 && match(def)) g->ids[count++] = id;
  }
  if (count == 0) return;
  g->count = count;
  ++*group;
  OrderGroupByWord(kb, g, english);
}

}  // namespace

int KnowledgeBase::CollectHeads(const HitList& hits, uint16_t* heads, int32_t* sources) const {
  int taken = 0;
  uint16_t last = kNotFound16;  // the sentinel before the first head
  for (int q = 0; q < hits.count && taken < kMaxHeads; ++q) {
    const DefView def = RecordDef(*this, hits.ids[q]);
    const uint8_t header = def.header();
    if (def.count() < 1 || (header >= 64 && header <= 127)) continue;  // no braces form
    if (def.role(0) != 0 || def.symbol(0) != 0) continue;
    const uint16_t head = def.sememe(0);
    if (head == last) continue;  // only the head just before is compared
    heads[taken] = head;
    sources[taken] = hits.ids[q];
    ++taken;
    last = head;
  }
  return taken;
}

void KnowledgeBase::MatchMarkedHead(HitGroup* groups, uint16_t head, int* group, uint8_t mark,
                                    uint16_t key, bool english) const {
  FillGroup(
      *this, groups, head, group, english, [&](uint16_t first) { return first == key; },
      [&](const DefView& def) { return def.sememe(0) == key && HeadMarked(def, head, mark); });
}

void KnowledgeBase::MatchMarkedSecond(HitGroup* groups, uint16_t head, int* group, uint8_t mark,
                                      uint16_t key, bool english) const {
  FillGroup(
      *this, groups, head, group, english, [&](uint16_t first) { return first == key; },
      [&](const DefView& def) {
        return def.count() >= 2 && def.sememe(0) == key && def.symbol(1) == mark &&
               def.sememe(1) == head;
      });
}

void KnowledgeBase::MatchKeySet(HitGroup* groups, uint16_t head, int* group, uint8_t mark,
                                const uint16_t* keys, int key_count, bool english) const {
  const uint16_t part = key_sememes_[kPart];
  auto is_key = [&](uint16_t sememe) {
    for (int k = 0; k < key_count; ++k) {
      if (keys[k] == sememe) return true;
    }
    return false;
  };
  FillGroup(
      *this, groups, head, group, english,
      [&](uint16_t first) { return first == part || is_key(first); },
      [&](const DefView& def) {
        const bool keyed =
            is_key(def.sememe(0)) || (def.sememe(0) == part && def.count() >= 2 &&
                                      is_key(def.sememe(1)) && def.symbol(1) == kMarkPart);
        return keyed && HeadMarked(def, head, mark);
      });
}

int32_t KnowledgeBase::SearchRelative(const char* word, HitGroup* groups, int32_t mode) const {
  const bool english = (mode & VELTRA_ENGLISH) != 0;
  auto hits = std::make_unique<HitList>();
  SearchExactWord(word, english, hits.get());
  uint16_t heads[kMaxHeads];
  int32_t sources[kMaxHeads];
  const int head_count = CollectHeads(*hits, heads, sources);

  const uint16_t* ks = key_sememes_;
  const uint16_t agents[] = {ks[kHuman], ks[kOrganization], ks[kInstitution], ks[kArmy],
                             ks[kCommunity]};
  const uint16_t places[] = {ks[kInstitutePlace], ks[kPlace], ks[kBuilding],
                             ks[kHouse],          ks[kRoom],  ks[kFacilities]};
  const uint16_t times[] = {ks[kTime]};

  int group = 0;
  for (int i = 0; i < head_count; ++i) {
    groups[group].source = sources[i];
    const uint16_t h = heads[i];
    switch (mode & kModeProperMask) {
      case VELTRA_REL_PARTS:
        MatchMarkedHead(groups, h, &group, kMarkPart, ks[kPart], english);
        break;
      case VELTRA_REL_ATTRIBUTES:
        MatchMarkedHead(groups, h, &group, kMarkAttribute, ks[kAttribute], english);
        break;
      case VELTRA_REL_MATERIALS:
        MatchMarkedSecond(groups, h, &group, kMarkMaterial, ks[kMaterial], english);
        break;
      case VELTRA_REL_AGENTS:
        MatchKeySet(groups, h, &group, kMarkActor, agents, 5, english);
        break;
      case VELTRA_REL_TOOLS:
        MatchMarkedHead(groups, h, &group, kMarkActor, ks[kTool], english);
        break;
      case VELTRA_REL_PLACES:
        MatchKeySet(groups, h, &group, kMarkSetting, places, 6, english);
        break;
      case VELTRA_REL_TIMES:
        MatchKeySet(groups, h, &group, kMarkSetting, times, 1, english);
        break;
      default:  // VELTRA_REL_NONE and every mode outside the relations
        return 0;
    }
  }
  return group;
}

}  // namespace veltra
