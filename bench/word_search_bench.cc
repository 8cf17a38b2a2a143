// word_search_bench.cc: time per query of each kind of word search on a synthetic dictionary
// of 100,000 records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

using veltra::test::Dictionary;

constexpr int kRecords = 100000;
constexpr int kChars = 500;    // distinct Chinese characters in W_C
constexpr int kWords = 5000;   // distinct English words in W_E
constexpr int kSememes = 300;  // distinct sememes in DEF

struct Queries {
  std::string chinese_word;  // GBK, two characters, W_C of some record
  std::string chinese_char;  // GBK, one character
  std::string english_word;
  std::string english_phrase;  // two words, W_E of some record
  std::string sememe;          // GBK sememe name
};

// Builds the dictionary in a temporary directory once and loads it.
const Queries& Setup() {
  static const Queries* queries = [] {
    // Removed at exit with the dictionary in it.
    static veltra::test::TempDir dir;
    std::mt19937 random(20240601);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::string> chars;  // UTF-8, from the first level of GBK characters
    for (int i = 0; i < kChars; ++i) {
      const char gbk[3] = {static_cast<char>(0xB0 + i / 94), static_cast<char>(0xA1 + i % 94), 0};
      chars.push_back(veltra::test::Utf8(gbk));
    }
    std::vector<std::string> words;
    for (int i = 0; i < kWords; ++i) {
      std::string w;
      const int length = 3 + pick(7);
      for (int k = 0; k < length; ++k) w += static_cast<char>('a' + pick(26));
      words.push_back(w);
    }
    std::vector<std::string> sememes;
    for (int i = 0; i < kSememes; ++i) sememes.push_back("sem" + std::to_string(i) + "|义");

    Dictionary d;
    auto* q = new Queries;
    for (int r = 0; r < kRecords; ++r) {
      std::string wc;
      const int length = 2 + pick(3);
      for (int k = 0; k < length; ++k) wc += chars[static_cast<size_t>(pick(kChars))];
      std::string we = words[static_cast<size_t>(pick(kWords))];
      if (pick(2) == 0) we += " " + words[static_cast<size_t>(pick(kWords))];
      std::string def = sememes[static_cast<size_t>(pick(kSememes))];
      if (pick(2) == 0) def += "," + sememes[static_cast<size_t>(pick(kSememes))];
      if (r == kRecords / 2) {
        q->chinese_word = veltra::test::Gbk(wc.substr(0, 6));  // two UTF-8 characters
        q->chinese_char = veltra::test::Gbk(wc.substr(0, 3));
        q->english_word = words[0];
        we = words[0] + " " + words[1];
        q->english_phrase = we;
        q->sememe = veltra::test::Gbk(sememes[7]);
      }
      d.Add({.wc = wc, .we = we, .def = def});
    }
    d.Write();
    if (VInitial(nullptr, VELTRA_LOAD_ALL) != kRecords) {
      std::fprintf(stderr, "the benchmark dictionary did not load\n");
      std::abort();
    }
    return q;
  }();
  return *queries;
}

void Run(benchmark::State& state, const std::string& query, int32_t mode) {
  auto hits = std::make_unique<HitList>();
  int32_t found = 0;
  for (auto _ : state) {
    found = VSearchWord(query.c_str(), hits.get(), mode);
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = found;
}

void BM_ChinesePrefix(benchmark::State& s) {
  Run(s, Setup().chinese_word, VELTRA_MODE_CHINESE_PREFIX);
}
void BM_ChineseSuffix(benchmark::State& s) {
  Run(s, Setup().chinese_word, VELTRA_MODE_CHINESE_SUFFIX);
}
void BM_ChineseContains(benchmark::State& s) {
  Run(s, Setup().chinese_word, VELTRA_MODE_CHINESE_CONTAINS);
}
void BM_ChineseExact(benchmark::State& s) {
  Run(s, Setup().chinese_word, VELTRA_MODE_CHINESE_EXACT);
}
void BM_ChineseCharContains(benchmark::State& s) {
  Run(s, Setup().chinese_char, VELTRA_MODE_CHINESE_CONTAINS);
}
void BM_EnglishPrefix(benchmark::State& s) {
  Run(s, Setup().english_word, VELTRA_MODE_ENGLISH_PREFIX);
}
void BM_EnglishWord(benchmark::State& s) { Run(s, Setup().english_word, VELTRA_MODE_ENGLISH_WORD); }
void BM_EnglishExact(benchmark::State& s) {
  Run(s, Setup().english_phrase, VELTRA_MODE_ENGLISH_EXACT);
}
void BM_Sememe(benchmark::State& s) { Run(s, Setup().sememe, VELTRA_MODE_SEMEME); }

BENCHMARK(BM_ChinesePrefix);
BENCHMARK(BM_ChineseSuffix);
BENCHMARK(BM_ChineseContains);
BENCHMARK(BM_ChineseExact);
BENCHMARK(BM_ChineseCharContains);
BENCHMARK(BM_EnglishPrefix);
BENCHMARK(BM_EnglishWord);
BENCHMARK(BM_EnglishExact);
BENCHMARK(BM_Sememe);

// The searches above, in turn, from 1 to 8 threads at once. They share the library's reader
// lock, so the searches per second over all threads (items_per_second) grow with the threads
// for as long as the machine has cores for them.
void BM_SearchesFromThreads(benchmark::State& state) {
  const Queries& q = Setup();
  const struct {
    const std::string* query;
    int32_t mode;
  } mix[] = {
      {&q.chinese_word, VELTRA_MODE_CHINESE_PREFIX},   {&q.chinese_word, VELTRA_MODE_CHINESE_EXACT},
      {&q.chinese_char, VELTRA_MODE_CHINESE_CONTAINS}, {&q.english_word, VELTRA_MODE_ENGLISH_WORD},
      {&q.english_phrase, VELTRA_MODE_ENGLISH_EXACT},  {&q.sememe, VELTRA_MODE_SEMEME},
  };
  auto hits = std::make_unique<HitList>();
  size_t next = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    const auto& search = mix[next++ % std::size(mix)];
    benchmark::DoNotOptimize(VSearchWord(search.query->c_str(), hits.get(), search.mode));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchesFromThreads)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
