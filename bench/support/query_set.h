// query_set.h: the benchmark's fixed query set (bench/queries.tsv) and the library calls made
// from it.
//
// Both the result digest and the comparison with SQLite run the same plan: every search kind
// of the library over every query it applies to, so that what one measures the other checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltra.h"

namespace veltra::bench {

struct Query {
  enum Kind { kChinese, kEnglish, kSememe } kind;
  std::string category;
  std::string text;  // GBK
  std::string utf8;
};

// Reads the query set; ends the program with a message when it cannot.
std::vector<Query> ReadQuerySet(const std::string& path);

// One library call of the plan.
struct Call {
  enum Op { kWord, kDef, kRelative, kDittoDef, kDittoWord, kSameRecord, kStat } op;
  int32_t mode = 0;  // search mode, language of VGetUnDittoWord, or statistic code
  int32_t id = 0;    // record id of the ditto and same-record lookups
  std::string text;  // query, sememe name, or stored unit (16-bit length, then the text)
};

struct SearchKind {
  std::string name;  // such as "word zh-exact", "def en-same", "ditto word-zh"
  std::vector<Call> calls;
};

// Every search kind over the queries. The ditto and same-record lookups take their record ids
// from the exact search of each Chinese query, so the dictionary must be loaded.
std::vector<SearchKind> MakePlan(const std::vector<Query>& queries);

// Room for what any call writes.
struct Results {
  Results();
  HitList* hits;
  std::vector<HitGroup> groups;
  std::vector<int32_t> ids;

 private:
  std::vector<HitList> hit_storage_;
};

// Makes the call; its result, with what it wrote in results.
int32_t Run(const Call& call, Results* results);

// A 64-bit digest of what a call gave: its result and every id or group it wrote.
uint64_t DigestOf(const Call& call, int32_t result, const Results& results, uint64_t seed);

// The ids a call wrote, flattened: a word search's hits, a group search's groups (each as its
// source, its count, then its ids), a lookup's ids; for a statistic, its count.
std::vector<int32_t> Flatten(const Call& call, int32_t result, const Results& results);

// Chdir into the dictionary folder and load it; ends the program when it does not load.
int32_t LoadDictionary(const std::string& folder);

// Keeps what the library prints on standard output (its messages for unknown sememes) out of
// the program's own output while it lives.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace veltra::bench
