// def_search_bench.cc: per-query time of the DEF and relative searches, the ditto lookups, the
// same-record lookup and the four counts on a synthetic dictionary of 100,000 records.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

using veltra::test::Gbk;

// Fills a dictionary with records whose word, English and DEF are all computed from the record's
// index, so a benchmark can rebuild the query for a record without storing it. The first call of
// Dictionary() builds and loads it, and the benchmarks share that loaded state. Each of them calls
// it and prepares its query and buffers before the timed loop. The counters show how much a query
// found, so a run that finds nothing can be told from a fast one.
constexpr int kRecords = 100000;
constexpr int kThings = 300;
constexpr int kValues = 20;

// The characters must all differ, because WordOf uses them as the digits of a number in base 50.
const char* const kChars[50] = {"天", "地", "人", "和", "山", "水", "火", "木", "金", "土",
                                "日", "月", "星", "风", "雨", "雪", "云", "花", "草", "树",
                                "鸟", "鱼", "虫", "马", "牛", "羊", "车", "船", "门", "窗",
                                "书", "笔", "纸", "墨", "刀", "剑", "弓", "箭", "衣", "食",
                                "住", "行", "走", "跑", "看", "听", "说", "写", "读", "想"};

// Writes i in base 50, lowest digit first. Three digits give 125,000 words, so the 100,000 records
// all get different ones; 12340 has the digits 40, 46 and 4 and becomes 住说山.
std::string WordOf(int i) {
  return std::string(kChars[i % 50]) + kChars[(i / 50) % 50] + kChars[(i / 2500) % 50];
}

// Writes i in base 26 after a "w", lowest digit first: 27 gives "wbb" and 0 gives just "w".
// Different indexes give different words.
std::string EnglishOf(int i) {
  std::string w = "w";
  for (int n = i; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
  return w;
}

// The index wraps around, so callers can pass sums and products: Thing(303) is thing3 and
// Value(20) is value0.
std::string Thing(int k) { return "thing" + std::to_string(k % kThings) + "|物"; }
std::string Value(int k) { return "value" + std::to_string(k % kValues) + "|值"; }

// Ten DEF shapes in turn: one item, two items, a part, an attribute value, an agent, extra
// text. Record 12357 is an attribute value with a polarity.
std::string DefOf(int i) {
  // Ten neighbouring records share k and differ only in shape. For 12340 to 12349 it is 1234 % 300
  // = 34, so 12340 gets thing34 and 12344 gets thing34 with thing238.
  const int k = (i / 10) % kThings;  // independent of the shape
  switch (i % 10) {
    case 4:
    case 5:
      return Thing(k) + ",#" + Thing(k * 7);
    case 6:
      return "part|部件,%" + Thing(k);
    case 7: {
      // Attribute values with either polarity or none, so opposite values find records.
      const std::string value = "aValue|属性值,color|颜色," + Value(k);
      // For record 12357 this is 1235 % 3 = 2, so it gets "undesired", together with value15 from
      // k = 35.
      const int polarity = (i / 10) % 3;
      return polarity == 0 ? value : value + (polarity == 1 ? ",desired|良" : ",undesired|莠");
    }
    case 8:
      return "human|人,*" + Thing(k);
    case 9:
      return Thing(k) + ",(note)";
    default:
      return Thing(k);
  }
}

veltra::test::Entry EntryOf(int i) {
  veltra::test::Entry e;
  e.wc = WordOf(i);
  e.we = EnglishOf(i);
  e.gc = "N";
  e.def = DefOf(i);
  return e;
}

// Builds and loads the dictionary once for all benchmarks.
struct Fixture {
  Fixture() {
    veltra::test::Dictionary d;
    for (int i = 0; i < kRecords; ++i) d.Add(EntryOf(i));
    std::vector<std::pair<std::string, std::string>> values, heads;
    for (int j = 0; j < kValues; ++j) {
      // Pairs each value with the next two. Value wraps around, so value19 is paired with value0
      // and value1.
      values.push_back({Value(j), Value(j + 1)});
      values.push_back({Value(j), Value(j + 2)});
    }
    // Links the things in a ring: thing299 is paired with thing0.
    for (int j = 0; j < kThings; ++j) heads.push_back({Thing(j), Thing(j + 1)});
    d.ValuePairs(values).HeadPairs(heads);
    d.Write();
    VInitial(nullptr, VELTRA_LOAD_ALL);
  }
  // A member is constructed before the constructor's body runs, so the folder is there when the
  // dictionary is written.
  veltra::test::TempDir dir;
};

// Destroyed at exit, which removes its folder.
Fixture& Dictionary() {
  // A static, because the benchmark library may call a benchmark function several times while it
  // settles the number of iterations; the dictionary is built only the first time.
  static Fixture fixture;
  return fixture;
}

// Returns the first hit, or 0 when the word is not found. The word must already be in GBK.
int32_t IdOfWord(const std::string& gbk) {
  auto hits = std::make_unique<HitList>();
  return VSearchWord(gbk.c_str(), hits.get(), VELTRA_MODE_CHINESE_EXACT) > 0 ? hits->ids[0] : 0;
}

// The record picks the word to search for, and through DefOf the shape of its DEF. The first group
// is read only when the search found one.
void SearchDef(benchmark::State& state, int record, int32_t mode) {
  Dictionary();
  const std::string word = Gbk(WordOf(record));
  std::vector<HitGroup> groups(64);
  int32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = VSearchDEF(word.c_str(), groups.data(), mode));
  state.counters["groups"] = n;
  state.counters["ids"] = n > 0 ? groups[0].count : 0;
}

// The last digit of the record number selects the shape in DefOf: 12340 has one item, 12344 two
// items and 12357 an attribute value.
void BM_SearchDefSameOneItem(benchmark::State& s) { SearchDef(s, 12340, VELTRA_DEF_SAME); }
void BM_SearchDefSameTwoItems(benchmark::State& s) { SearchDef(s, 12344, VELTRA_DEF_SAME); }
void BM_SearchDefOppositeValue(benchmark::State& s) {
  SearchDef(s, 12357, VELTRA_DEF_OPPOSITE_VALUE);
}
void BM_SearchDefCounterpartHead(benchmark::State& s) {
  SearchDef(s, 12340, VELTRA_DEF_COUNTERPART_HEAD);
}

void BM_SearchRelativeParts(benchmark::State& state) {
  Dictionary();
  const std::string word = Gbk(WordOf(12340));
  std::vector<HitGroup> groups(64);
  int32_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n = VSearchRelative(word.c_str(), groups.data(), VELTRA_REL_PARTS));
  }
  state.counters["groups"] = n;
}

void BM_GetUnDittoDEF(benchmark::State& state) {
  Dictionary();
  const int32_t id = IdOfWord(Gbk(WordOf(12340)));
  // Must follow DefOf: 12340 / 10 is 1234, which wraps to thing34, the only item in that record's
  // DEF.
  const std::string sememe = Gbk(Thing(12340 / 10));
  std::vector<int32_t> out(VELTRA_DITTO_IDS);
  int32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = VGetUnDittoDEF(id, sememe.c_str(), out.data()));
  state.counters["ids"] = n;
}

void BM_GetUnDittoWord(benchmark::State& state) {
  Dictionary();
  const int32_t id = IdOfWord(Gbk(WordOf(12340)));
  std::vector<int32_t> out(VELTRA_DITTO_WORD_IDS);
  // The value comes from the Arg calls at the registration, which run this once with 0 and once
  // with VELTRA_ENGLISH.
  const int32_t language = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(VGetUnDittoWord(id, language, out.data()));
}

void BM_SameRecordID(benchmark::State& state) {
  Dictionary();
  // Rebuilds the unit of a record that is in the dictionary, so the lookup has something to find.
  // The found counter is 1 when it did and 0 otherwise.
  const std::string unit = veltra::test::StoredUnit(veltra::test::UnitText(EntryOf(12340)));
  int32_t id = 0;
  for (auto _ : state) benchmark::DoNotOptimize(id = VSameRecordID(unit.data()));
  state.counters["found"] = id > 0;
}

void BM_StatItemCount(benchmark::State& state) {
  Dictionary();
  const auto code = static_cast<uint16_t>(state.range(0));
  int32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = VStatItemCount(code));
  state.counters["count"] = n;
}

BENCHMARK(BM_SearchDefSameOneItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchDefSameTwoItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchDefOppositeValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchDefCounterpartHead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchRelativeParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetUnDittoDEF)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetUnDittoWord)->Arg(0)->Arg(VELTRA_ENGLISH)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameRecordID)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatItemCount)
    ->Arg(VELTRA_STAT_WC)
    ->Arg(VELTRA_STAT_WE)
    ->Arg(VELTRA_STAT_WC_DEF)
    ->Arg(VELTRA_STAT_WE_DEF)
    ->Unit(benchmark::kMillisecond);

}  // namespace
