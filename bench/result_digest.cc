// result_digest.cc: a digest of every result of every search kind over the fixed query set.
//
//   veltra_result_digest [--dict DIR] [--queries FILE] [--lists FILE]
//
// Prints one line per search kind (its calls, the sum of their results and a 64-bit digest of
// every id and group they wrote), first on the dictionary as loaded, then with edits staged
// over it (records marked deleted and modified, uncommitted), and a digest of everything. Run
// it before and after a change that must not change a result: the last line must stay the
// same. --lists writes every call's result list, one a line, to find the call that differs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/query_set.h"

namespace {

using veltra::bench::Call;
using veltra::bench::Results;
using veltra::bench::SearchKind;

constexpr int kEditStride = 97;  // every 97th record is edited in the second round

uint64_t RunPlan(const std::vector<SearchKind>& plan, const char* round, std::FILE* lists,
                 std::string* report) {
  Results results;
  uint64_t all = 0xCBF29CE484222325ull;
  for (const SearchKind& kind : plan) {
    uint64_t digest = 0xCBF29CE484222325ull;
    int64_t sum = 0;
    for (size_t k = 0; k < kind.calls.size(); ++k) {
      const Call& call = kind.calls[k];
      const int32_t result = veltra::bench::Run(call, &results);
      digest = veltra::bench::DigestOf(call, result, results, digest);
      sum += result;
      if (lists != nullptr) {
        std::fprintf(lists, "%s\t%s\t%zu\t%d\t", round, kind.name.c_str(), k, result);
        for (const int32_t id : veltra::bench::Flatten(call, result, results)) {
          std::fprintf(lists, " %d", id);
        }
        std::fputc('\n', lists);
      }
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-8s %-24s %6zu calls %10lld  %016llx\n", round,
                  kind.name.c_str(), kind.calls.size(), static_cast<long long>(sum),
                  static_cast<unsigned long long>(digest));
    *report += line;
    all = (all ^ digest) * 0x100000001B3ull;
  }
  return all;
}

// Marks every kEditStride-th record: deleted, modified in place (a new E_C), or modified
// under another W_C, in turn.
void StageEdits(int32_t records) {
  char unit[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1, k = 0; id <= records; id += kEditStride, ++k) {
    if (k % 3 == 0) {
      char no[16];
      std::snprintf(no, sizeof no, "%06d", id);
      const std::string text = std::string("NO.=") + no + "\r\n";
      VSaveTempUnit(text.c_str(), static_cast<uint16_t>(text.size()), VELTRA_OP_DELETE);
      continue;
    }
    if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, unit) == nullptr) continue;
    std::string text = unit;
    const size_t at = text.find(k % 3 == 1 ? "E_C=" : "W_C=") + 4;
    text.insert(at, k % 3 == 1 ? "x" : "\xD0\xC2");  // "新"
    VSaveTempUnit(text.c_str(), static_cast<uint16_t>(text.size()), VELTRA_OP_MODIFY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dict = "build/data/full", queries = "bench/queries.tsv", lists_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--dict" || arg == "--queries" || arg == "--lists") && i + 1 < argc) {
      (arg == "--dict" ? dict : arg == "--queries" ? queries : lists_path) = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::printf(
          "usage: veltra_result_digest [--dict DIR] [--queries FILE] [--lists FILE]\n\n"
          "Digests every result of every search kind over the query set, on the dictionary\n"
          "as loaded and with edits staged over it. The last line must not change when a\n"
          "change must not change results. --lists writes every call's results to FILE.\n");
      return 0;
    } else {
      std::fprintf(stderr, "veltra_result_digest: unknown argument \"%s\" (see --help)\n",
                   arg.c_str());
      return 2;
    }
  }
  const std::vector<veltra::bench::Query> set = veltra::bench::ReadQuerySet(queries);
  std::FILE* lists = nullptr;
  if (!lists_path.empty() && (lists = std::fopen(lists_path.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "veltra_result_digest: cannot write %s\n", lists_path.c_str());
    return 2;
  }
  std::string report;
  uint64_t loaded = 0, edited = 0;
  {
    veltra::bench::QuietStdout quiet;
    const int32_t records = veltra::bench::LoadDictionary(dict);
    const std::vector<SearchKind> plan = veltra::bench::MakePlan(set);
    loaded = RunPlan(plan, "loaded", lists, &report);
    StageEdits(records);
    edited = RunPlan(plan, "edited", lists, &report);
  }
  if (lists != nullptr) std::fclose(lists);
  std::fputs(report.c_str(), stdout);
  std::printf("all      %zu queries: loaded %016llx, edited %016llx\n", set.size(),
              static_cast<unsigned long long>(loaded), static_cast<unsigned long long>(edited));
  return 0;
}
