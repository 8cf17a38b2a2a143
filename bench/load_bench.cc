// load_bench.cc: loading a 100,000-record dictionary with VInitial (read, check, attach).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

constexpr int kRecords = 100000;

// The dictionary (distinct two-character words from the first level of GBK) is written once
// into a temporary directory that stays current, and is removed at exit.
void WriteOnce() {
  static veltra::test::TempDir dir;
  static const bool written = [] {
    veltra::test::Dictionary d;
    for (int i = 0; i < kRecords; ++i) {
      const char wc[] = {static_cast<char>(0xB0 + i / 80 % 39), static_cast<char>(0xA1 + i % 80),
                         static_cast<char>(0xB0 + i / (80 * 39) % 39), static_cast<char>(0xA1), 0};
      std::string we;
      for (int v = i, k = 0; k < 4; ++k, v /= 26) we += static_cast<char>('a' + v % 26);
      d.Add(
          {.wc = veltra::test::Utf8(wc), .we = we, .def = "sem" + std::to_string(i % 300) + "|义"});
    }
    d.Write();
    return true;
  }();
  (void)written;
}

void BM_LoadImageAndNames(benchmark::State& state) {
  WriteOnce();
  int32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = VInitial(nullptr, VELTRA_LOAD_ALL));
  if (n != kRecords) state.SkipWithError("the dictionary did not load");
  state.counters["records"] = n;
}
BENCHMARK(BM_LoadImageAndNames)->Unit(benchmark::kMillisecond);

}  // namespace
