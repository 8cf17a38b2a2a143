// compile_bench.cc: compiling a 100,000-record dictionary, and committing one edit to it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "compiler/compiler.h"
#include "compiler/synthetic.h"
#include "veltra.h"

namespace veltra::compiler {
namespace {

constexpr int kRecords = 100000;

// A folder with the synthetic sources, made once for all benchmarks and removed at exit.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltra-compile-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    const SyntheticSources sources = MakeSyntheticDictionary(kRecords);
    Write("names.idx", sources.names);
    Write("records.txt", sources.records);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  void Write(const char* name, const std::string& bytes) const {
    std::FILE* f = std::fopen(File(name).c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string path_;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

bool CompileInto(const std::string& out) {
  CompileOptions options;
  options.names = Folder().File("names.idx");
  options.records = Folder().File("records.txt");
  options.out = out;
  Diagnostics diag(stderr);
  diag.set_quiet(true);
  CompileSummary summary;
  return Compile(options, &diag, &summary) && summary.records == kRecords;
}

// Reading and checking the sources, staging every record and the commit that packs, sorts,
// indexes and writes them.
void BM_Compile100000Records(benchmark::State& state) {
  const std::string out = Folder().File("compiled");
  for (auto _ : state) {
    if (!CompileInto(out)) state.SkipWithError("the compile failed");
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_Compile100000Records)->Unit(benchmark::kMillisecond)->Iterations(3);

// One modified record on the compiled dictionary: stage it, then commit, which rebuilds
// and rewrites the whole image.
void BM_CommitOneModify(benchmark::State& state) {
  const std::string out = Folder().File("edited");
  if (!CompileInto(out)) {
    state.SkipWithError("the compile failed");
    return;
  }
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(out);
  if (VInitial(nullptr, VELTRA_LOAD_ALL) != kRecords) state.SkipWithError("no dictionary");
  char unit[VELTRA_ITEM_BUFFER_SIZE];
  int round = 0;
  for (auto _ : state) {
    // A new E_C keeps W_C, DEF and W_E, so the record keeps its place and the count stays.
    const int32_t id = 1 + (round * 7919) % kRecords;
    if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, unit) == nullptr) {
      state.SkipWithError("no record");
      break;
    }
    std::string text = unit;
    const size_t ec = text.find("E_C=") + 4;
    text.insert(ec, std::to_string(round++));
    VSaveTempUnit(text.data(), static_cast<uint16_t>(text.size()), VELTRA_OP_MODIFY);
    if (VCommitUpdatedUnit() != kRecords) state.SkipWithError("the commit failed");
  }
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_CommitOneModify)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace veltra::compiler
