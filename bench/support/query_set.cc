// query_set.cc: reading the query set, and making, running and digesting the plan's calls.
#include "support/query_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/gbk.h"

namespace veltra::bench {
namespace {

// Ends the whole program with status 2. The message goes to stderr, so it is still seen while
// QuietStdout is in force.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(2);
}

// FNV-1a over 32-bit words.
uint64_t Mix(uint64_t h, int32_t v) {
  // Unsigned, so that the shifts bring in zeros for negative values as well. Taking the bytes from
  // the low end makes the digest independent of the machine's byte order.
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i, u >>= 8) {
    h ^= u & 0xFF;
    h *= 0x100000001B3ull;
  }
  return h;
}

// The stored form VSameRecordID takes: a 16-bit little-endian length, then the text.
std::string StoredUnit(const std::string& text) {
  std::string stored(2, '\0');
  // A text of 300 bytes (0x012C) gets the prefix bytes 2C 01.
  stored[0] = static_cast<char>(text.size() & 0xFF);
  stored[1] = static_cast<char>(text.size() >> 8);
  return stored + text;
}

// The first sememe of a DEF text named without a role, with its symbol taken off; failing
// that, the first item's name. Empty when the DEF names none.
std::string FirstRolelessSememe(const std::string& def) {
  // Holds the first item's name as the fallback. For "PartPosition=head|头,#human|人" the first item
  // has a role, so "head|头" is only remembered; the second has none, loses its "#" and is returned
  // as "human|人".
  std::string first;
  size_t start = def[0] == '{' ? 1 : 0;
  while (start < def.size()) {
    size_t end = def.find(',', start);
    if (end == std::string::npos) end = def.size();
    std::string item = def.substr(start, end - start);
    if (!item.empty() && item.back() == '}') item.pop_back();
    const bool has_role = item.find('=') != std::string::npos;
    if (has_role) item = item.substr(item.find('=') + 1);
    size_t name = 0;
    // At most two leading bytes that are not letters are dropped as the symbol. The cast is needed
    // because isalpha is undefined for negative char values, which GBK bytes can be.
    while (name < item.size() && name < 2 && !std::isalpha(static_cast<unsigned char>(item[name])))
      ++name;
    item = item.substr(name);
    if (first.empty()) first = item;
    if (!has_role && item.find('|') != std::string::npos) return item;
    start = end + 1;
  }
  return first;
}

// Each mode table runs parallel to the name table after it, and MakePlan walks both with a fixed
// count (4, 3, 3 and 7). A new mode needs an entry in both tables and a larger count there. The
// names become part of the search kind's name, which the digest report prints.
constexpr int32_t kWordModes[] = {VELTRA_MODE_CHINESE_PREFIX, VELTRA_MODE_CHINESE_SUFFIX,
                                  VELTRA_MODE_CHINESE_CONTAINS, VELTRA_MODE_CHINESE_EXACT};
constexpr const char* kWordModeNames[] = {"prefix", "suffix", "contains", "exact"};
constexpr int32_t kEnglishModes[] = {VELTRA_MODE_ENGLISH_PREFIX, VELTRA_MODE_ENGLISH_WORD,
                                     VELTRA_MODE_ENGLISH_EXACT};
constexpr const char* kEnglishModeNames[] = {"prefix", "word", "exact"};
constexpr int32_t kDefModes[] = {VELTRA_DEF_SAME, VELTRA_DEF_OPPOSITE_VALUE,
                                 VELTRA_DEF_COUNTERPART_HEAD};
constexpr const char* kDefModeNames[] = {"same", "opposite", "counterpart"};
constexpr int32_t kRelativeModes[] = {
    VELTRA_REL_PARTS, VELTRA_REL_ATTRIBUTES, VELTRA_REL_MATERIALS, VELTRA_REL_AGENTS,
    VELTRA_REL_TOOLS, VELTRA_REL_PLACES,     VELTRA_REL_TIMES};
constexpr const char* kRelativeModeNames[] = {"parts", "attributes", "materials", "agents",
                                              "tools", "places",     "times"};
constexpr int kRecordsPerWord = 2;  // ditto lookups per Chinese query: its first exact hits

}  // namespace

std::vector<Query> ReadQuerySet(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read the query set " + path);
  std::vector<Query> queries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // For "zh\tcommon\t汽车" a is 2 and b is 9, so the kind is "zh", the category "common", and the
    // query everything after the second tab, further tabs included.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) Fail("a broken line in " + path);
    Query q;
    const std::string kind = line.substr(0, a);
    if (kind == "zh") {
      q.kind = Query::kChinese;
    } else if (kind == "en") {
      q.kind = Query::kEnglish;
    } else if (kind == "sememe") {
      q.kind = Query::kSememe;
    } else {
      Fail("an unknown kind \"" + kind + "\" in " + path);
    }
    q.category = line.substr(a + 1, b - a - 1);
    q.utf8 = line.substr(b + 1);
    // The plan's search calls are given this form; the UTF-8 form is kept beside it.
    q.text = test::Gbk(q.utf8);
    queries.push_back(std::move(q));
  }
  if (queries.empty()) Fail("no queries in " + path);
  return queries;
}

// The buffers are allocated once at full size and reused, so each Run overwrites what an earlier
// one left there. Flatten or DigestOf must therefore be called before the next Run.
Results::Results() : groups(VELTRA_MAX_GROUPS), ids(VELTRA_DITTO_IDS), hit_storage_(1) {
  hits = &hit_storage_[0];
}

// Needs a loaded dictionary, because the ditto and same-record calls are built from records looked
// up here. Those ids and texts are then fixed in the plan, so a caller can run the same calls
// again after staging edits.
std::vector<SearchKind> MakePlan(const std::vector<Query>& queries) {
  std::vector<SearchKind> plan;
  // Finds the kind by name or appends it, so kinds keep the order of their first use, and one with
  // no queries never appears. The reference points into plan and may dangle once another kind is
  // appended; it must be used at once, as every call below does.
  auto kind = [&](const std::string& name) -> std::vector<Call>& {
    for (SearchKind& k : plan) {
      if (k.name == name) return k.calls;
    }
    plan.push_back({name, {}});
    return plan.back().calls;
  };
  for (int m = 0; m < 4; ++m) {
    for (const Query& q : queries) {
      if (q.kind == Query::kChinese)
        kind(std::string("word zh-") + kWordModeNames[m])
            .push_back({Call::kWord, kWordModes[m], 0, q.text});
    }
  }
  for (int m = 0; m < 3; ++m) {
    for (const Query& q : queries) {
      if (q.kind == Query::kEnglish)
        kind(std::string("word en-") + kEnglishModeNames[m])
            .push_back({Call::kWord, kEnglishModes[m], 0, q.text});
    }
  }
  for (const Query& q : queries) {
    if (q.kind == Query::kSememe)
      kind("word sememe").push_back({Call::kWord, VELTRA_MODE_SEMEME, 0, q.text});
  }
  for (int english = 0; english < 2; ++english) {
    const Query::Kind language = english ? Query::kEnglish : Query::kChinese;
    const std::string tag = english ? "en-" : "zh-";
    // The language is a bit added to the mode: "def en-opposite" runs VELTRA_DEF_OPPOSITE_VALUE
    // with VELTRA_ENGLISH set, and Chinese adds nothing.
    const int32_t bit = english ? VELTRA_ENGLISH : 0;
    for (int m = 0; m < 3; ++m) {
      for (const Query& q : queries) {
        if (q.kind == language)
          kind("def " + tag + kDefModeNames[m])
              .push_back({Call::kDef, kDefModes[m] | bit, 0, q.text});
      }
    }
    for (int m = 0; m < 7; ++m) {
      for (const Query& q : queries) {
        if (q.kind == language)
          kind("relative " + tag + kRelativeModeNames[m])
              .push_back({Call::kRelative, kRelativeModes[m] | bit, 0, q.text});
      }
    }
  }
  // The records of the Chinese queries, for the lookups that start from a record.
  auto hits = std::make_unique<HitList>();
  char text[VELTRA_ITEM_BUFFER_SIZE];
  for (const Query& q : queries) {
    if (q.kind != Query::kChinese) continue;
    const int32_t n = VSearchWord(q.text.c_str(), hits.get(), VELTRA_MODE_CHINESE_EXACT);
    // Both bounds matter: a query with 5 hits gives its first 2 records, one with a single hit
    // gives 1, and a result of zero or below gives none.
    for (int32_t k = 0; k < n && k < kRecordsPerWord; ++k) {
      const int32_t id = hits->ids[k];
      // The buffer is shared by both VGetItem calls, so the text is copied into the plan before
      // the second call reuses it.
      if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_DEF, text) != nullptr) {
        kind("ditto def").push_back({Call::kDittoDef, 0, id, FirstRolelessSememe(text)});
      }
      kind("ditto word-zh").push_back({Call::kDittoWord, 0, id, ""});
      kind("ditto word-en").push_back({Call::kDittoWord, VELTRA_ENGLISH, id, ""});
      if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, text) != nullptr) {
        kind("same record").push_back({Call::kSameRecord, 0, id, StoredUnit(text)});
      }
    }
  }
  for (const int32_t code :
       {VELTRA_STAT_WC, VELTRA_STAT_WE, VELTRA_STAT_WC_DEF, VELTRA_STAT_WE_DEF}) {
    char name[32];
    // The code is shown in hexadecimal, so 18 would be named "stat 0x12".
    std::snprintf(name, sizeof name, "stat 0x%x", code);
    kind(name).push_back({Call::kStat, code, 0, ""});
  }
  return plan;
}

// The meaning of mode, id and text depends on op: for kStat, mode carries the item code. Lists are
// written into *r, while kSameRecord and kStat deliver only the return value.
int32_t Run(const Call& call, Results* r) {
  switch (call.op) {
    case Call::kWord:
      return VSearchWord(call.text.c_str(), r->hits, call.mode);
    case Call::kDef:
      return VSearchDEF(call.text.c_str(), r->groups.data(), call.mode);
    case Call::kRelative:
      return VSearchRelative(call.text.c_str(), r->groups.data(), call.mode);
    case Call::kDittoDef:
      return VGetUnDittoDEF(call.id, call.text.c_str(), r->ids.data());
    case Call::kDittoWord:
      return VGetUnDittoWord(call.id, call.mode, r->ids.data());
    case Call::kSameRecord:
      // The text here comes from StoredUnit. Its length prefix may contain a zero byte, so the
      // length is read from those two bytes and not found by a terminator.
      return VSameRecordID(call.text.data());
    case Call::kStat:
      return VStatItemCount(static_cast<uint16_t>(call.mode));
  }
  return 0;
}

std::vector<int32_t> Flatten(const Call& call, int32_t result, const Results& r) {
  std::vector<int32_t> out;
  switch (call.op) {
    case Call::kWord:
      // Bounded by the list's own count as well as by the result, so ids beyond what the list says
      // it holds are not read.
      for (int32_t i = 0; i < result && i < r.hits->count; ++i) out.push_back(r.hits->ids[i]);
      break;
    case Call::kDef:
    case Call::kRelative:
      for (int32_t g = 0; g < result; ++g) {
        const HitGroup& group = r.groups[static_cast<size_t>(g)];
        out.push_back(group.source);
        // The full count is recorded even when it exceeds VELTRA_GROUP_IDS. The loop below stops
        // at that limit, so a change in the size of a large group still changes the digest.
        out.push_back(group.count);
        for (int32_t i = 0; i < group.count && i < VELTRA_GROUP_IDS; ++i)
          out.push_back(group.ids[i]);
      }
      break;
    case Call::kDittoDef:
    case Call::kDittoWord:
      // A negative result gives an empty list; without the max, the end would lie before the
      // beginning.
      out.assign(r.ids.begin(), r.ids.begin() + std::max(result, 0));
      break;
    case Call::kSameRecord:
    case Call::kStat:
      break;
  }
  return out;
}

uint64_t DigestOf(const Call& call, int32_t result, const Results& r, uint64_t h) {
  // The result goes in first, so calls with an empty list still count. h is the digest so far,
  // which makes the final value depend on the order of the calls too.
  h = Mix(h, result);
  for (const int32_t v : Flatten(call, result, r)) h = Mix(h, v);
  return h;
}

int32_t LoadDictionary(const std::string& folder) {
  std::error_code error;
  // This changes the folder for the whole process: relative paths used afterwards are resolved
  // inside the dictionary folder, so other files should be opened before this call.
  std::filesystem::current_path(folder, error);
  if (error) Fail("cannot enter the dictionary folder " + folder + ": " + error.message());
  if (!std::filesystem::exists("Veltra.idx") || !std::filesystem::exists("VeltraCDR.idx")) {
    Fail(folder + " holds no dictionary (Veltra.idx and VeltraCDR.idx)");
  }
  const int32_t n = VInitial(nullptr, VELTRA_LOAD_ALL);
  if (n <= 0) Fail("the dictionary in " + folder + " did not load");
  return n;
}

QuietStdout::QuietStdout() {
  // Text already buffered must go out to the real stdout before descriptor 1 is redirected.
  std::fflush(stdout);
  saved_ = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    // Redirecting the descriptor, not the stream, also silences output that does not pass through
    // stdio. If /dev/null cannot be opened, output stays as it was.
    dup2(null, 1);
    close(null);
  }
}

QuietStdout::~QuietStdout() {
  // Flushed while descriptor 1 is still redirected; otherwise text buffered during the quiet
  // stretch would appear on the restored stdout.
  std::fflush(stdout);
  if (saved_ >= 0) {
    dup2(saved_, 1);
    close(saved_);
  }
}

}  // namespace veltra::bench
