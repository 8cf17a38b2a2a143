// commit_bench.cc: staging and committing large batches of edits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/dictionary.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

constexpr int kBatch = 100000;

// The text unit of the k-th of many distinct words: two GBK characters, an English word of
// four letters and one of the key sememes, so that no index key gets too many postings.
std::string ManyWordsUnit(int k, int no) {
  const char wc[] = {static_cast<char>(0xB0 + k / 94 % 72), static_cast<char>(0xA1 + k % 94),
                     static_cast<char>(0xB0 + k / (94 * 72) % 72), static_cast<char>(0xA1), 0};
  std::string we;
  for (int v = k, i = 0; i < 4; ++i, v /= 26) we += static_cast<char>('a' + v % 26);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06d", no);
  return std::string("NO.=") + digits + "\r\nW_C=" + wc + "\r\nG_C=N\r\nE_C=\r\nW_E=" + we +
         "\r\nG_E=N\r\nE_E=\r\nDEF=" + kKeySememeNames[k % kKeySememeCount] + "\r\n";
}

// An engine loaded from a dictionary with no records.
std::unique_ptr<KnowledgeBase> LoadEmpty() {
  test::Dictionary().Write();
  auto kb = std::make_unique<KnowledgeBase>();
  kb->LoadData(nullptr, 1);
  return kb;
}

void StageAppends(KnowledgeBase* kb, int count) {
  for (int k = 0; k < count; ++k) {
    const std::string unit = ManyWordsUnit(k, 0);
    kb->SaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), 0);
  }
}

void BM_StageAppends(benchmark::State& state) {
  test::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    auto kb = LoadEmpty();
    state.ResumeTiming();
    StageAppends(kb.get(), kBatch);
  }
}
BENCHMARK(BM_StageAppends)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CommitAppendsIntoAnEmptyDictionary(benchmark::State& state) {
  test::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    auto kb = LoadEmpty();
    StageAppends(kb.get(), kBatch);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kb->CommitUpdatedUnit());
  }
}
BENCHMARK(BM_CommitAppendsIntoAnEmptyDictionary)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CommitOneEditOfALargeDictionary(benchmark::State& state) {
  test::TempDir dir;
  auto kb = LoadEmpty();
  StageAppends(kb.get(), kBatch);
  kb->CommitUpdatedUnit();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string unit = ManyWordsUnit(kBatch + 1, kBatch / 2);
    kb->SaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), 0x80000000u);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kb->CommitUpdatedUnit());
  }
}
BENCHMARK(BM_CommitOneEditOfALargeDictionary)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace veltra
