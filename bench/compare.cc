// compare.cc: the comparison suite: one table of ratios, each measured side by side.
//
//   veltra_compare [--dict DIR] [--sources DIR] [--queries FILE] [--tools DIR] [--rounds N]
//                  [--only SECTIONS] [--smoke]
//
// Absolute times drift on a shared machine; ratios of two things measured in turn, in the
// same run, hold. Every row alternates its two sides (A B A B ...) and takes each side's best
// round. The sections:
//
//   search   every word-search mode against SQLite (prepared statements; B-tree indexes for
//            exact and prefix, FTS5 trigram and a scan for contains, suffix and whole words),
//            after checking that both give the same rows in the same order for every query
//   latency  every search kind of the library per query: median and 99th percentile
//   load     the first VInitial in a fresh process, against reading the file into fresh
//            memory and against mapping it with every page populated; resident memory
//   commit   one staged modify, against writing + fsync + rename + reading back the bytes;
//            the commit's peak resident memory
//   compile  the dictionary compiler, against SQLite inserting the rows in one transaction
//            and building its indexes
//   host     the veltra host's cold start (process start to printed result), against cat
//
// --smoke runs each section a few times on few queries, for CI: its figures mean nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/measure.h"
#include "support/query_set.h"
#include "support/sqlite_side.h"

namespace veltra::bench {
namespace {

namespace fs = std::filesystem;

// Measures the library against other ways of doing the same work and prints the results as
// Markdown. Main settles the shared options, loads the dictionary into this process for the
// searches and latencies, and then runs the sections in a fixed order. Work that needs a fresh
// process runs either in a tool or in this same program started again with --child, which prints
// bare numbers for the parent to read by position. The measuring functions append finished rows to
// two shared tables, which are printed once at the end, while progress goes to standard error.
struct Options {
  std::string dict = "build/data/full";
  std::string sources;  // default: DICT/sources
  std::string queries = "bench/queries.tsv";
  std::string tools;  // default: ../tools beside this program
  int rounds = 5;
  std::string only;
  bool smoke = false;
};

Options options;

// Commas are put around both the list and the name so that only whole names match: "--only
// load,commit" becomes ",load,commit,", which contains ",load," but not ",compile,". Spaces are
// not stripped, so "load, commit" selects load alone. An empty list selects every section.
bool Wanted(const char* section) {
  return options.only.empty() ||
         ("," + options.only + ",").find(std::string(",") + section + ",") != std::string::npos;
}

// ---- The table ----

struct Row {
  // The cells are text, already formatted. Latency rows reuse them under other headings: veltra
  // holds the number of calls, other the median, ratio the 99th percentile and goal the maximum.
  std::string work, veltra, other, ratio, goal, met;
  std::string mean;  // latency rows only
};
std::vector<Row> table;
std::vector<Row> latency_table;

// The format must take exactly one double. Text beyond 63 bytes is cut off.
std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Picks the unit by size: 0.00025 becomes "250.00 µs", 0.25 becomes "250.00 ms" and 2.5 becomes
// "2.50 s".
std::string Time(double seconds) {
  if (seconds < 1e-3) return Format("%.2f µs", seconds * 1e6);
  if (seconds < 1) return Format("%.2f ms", seconds * 1e3);
  return Format("%.2f s", seconds);
}

// A smoke run gives no verdict, since its times come from too few rounds to judge a goal.
std::string Met(bool met) { return options.smoke ? "(smoke)" : met ? "yes" : "**no**"; }

// Takes both times in seconds. With higher_is_better the ratio is other ÷ veltra, so 2 µs against
// 30 µs gives 15 and meets a goal of 10; otherwise it is veltra ÷ other and must stay at or below
// the goal. A goal of 0 or less leaves the goal and met cells empty.
void AddRatioRow(const std::string& work, double veltra, const std::string& other_label,
                 double other, double goal_ratio, bool higher_is_better, const std::string& unit) {
  const double ratio = higher_is_better ? other / veltra : veltra / other;
  Row row;
  row.work = work;
  row.veltra = Time(veltra) + unit;
  row.other = other_label + " " + Time(other) + unit;
  row.ratio = Format("%.1f", ratio);
  row.goal = goal_ratio <= 0 ? "" : (higher_is_better ? "≥ " : "≤ ") + Format("%g", goal_ratio);
  // The verdict uses the unrounded ratio: 9.96 is printed as "10.0" but does not meet a goal of
  // 10.
  row.met =
      goal_ratio <= 0 ? "" : Met(higher_is_better ? ratio >= goal_ratio : ratio <= goal_ratio);
  table.push_back(row);
  std::fprintf(stderr, "  %s: %s, %s, ratio %s\n", row.work.c_str(), row.veltra.c_str(),
               row.other.c_str(), row.ratio.c_str());
}

void PrintTables() {
  std::printf("| work | Veltra | other side | ratio | goal | met |\n|---|---|---|---|---|---|\n");
  for (const Row& r : table) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.work.c_str(), r.veltra.c_str(),
                r.other.c_str(), r.ratio.c_str(), r.goal.c_str(), r.met.c_str());
  }
  // Without the latency section there is no second table, not even its heading.
  if (latency_table.empty()) return;
  std::printf(
      "\n| search kind, per query | calls | mean | median | p99 | max | median ≤ 100 µs |\n"
      "|---|---|---|---|---|---|---|\n");
  // The order of the cells must match the heading above: the mean is the last field of Row but is
  // printed before the median.
  for (const Row& r : latency_table) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.work.c_str(), r.veltra.c_str(),
                r.mean.c_str(), r.other.c_str(), r.ratio.c_str(), r.goal.c_str(), r.met.c_str());
  }
}

// ---- Searches against SQLite ----

struct WordRow {
  const char* work;
  // Selects the queries of the set that this row runs. The mode and the SQL below must both ask
  // for the same rows in the same order, or the row is reported as a mismatch.
  Query::Kind kind;
  int32_t mode;
  SqlQuery sql;
  // Which queries of the kind are run: all of them, those of three or more characters, or an
  // evenly spaced sample for the slow scans.
  enum Subset { kAll, kTrigram, kScan } subset;
  // A goal of 0 means that the ratio is shown without a verdict.
  double goal;  // SQLite ÷ Veltra
};

// Contains, suffix and whole word appear twice with the same Veltra mode, once against the trigram
// index and once against a scan. The two rows of a pair can run different queries, so their Veltra
// times need not agree.
constexpr WordRow kWordRows[] = {
    {"Chinese exact, SQLite B-tree ÷ Veltra", Query::kChinese, VELTRA_MODE_CHINESE_EXACT,
     SqlQuery::kChineseExact, WordRow::kAll, 10},
    {"Chinese prefix, SQLite B-tree ÷ Veltra", Query::kChinese, VELTRA_MODE_CHINESE_PREFIX,
     SqlQuery::kChinesePrefix, WordRow::kAll, 5},
    {"Chinese contains, SQLite FTS5 trigram ÷ Veltra", Query::kChinese,
     VELTRA_MODE_CHINESE_CONTAINS, SqlQuery::kChineseContainsTrigram, WordRow::kTrigram, 20},
    {"Chinese contains, SQLite scan ÷ Veltra", Query::kChinese, VELTRA_MODE_CHINESE_CONTAINS,
     SqlQuery::kChineseContainsScan, WordRow::kScan, 300},
    {"Chinese suffix, SQLite FTS5 trigram ÷ Veltra", Query::kChinese, VELTRA_MODE_CHINESE_SUFFIX,
     SqlQuery::kChineseSuffixTrigram, WordRow::kTrigram, 0},
    {"Chinese suffix, SQLite scan ÷ Veltra", Query::kChinese, VELTRA_MODE_CHINESE_SUFFIX,
     SqlQuery::kChineseSuffixScan, WordRow::kScan, 0},
    {"English exact, SQLite B-tree ÷ Veltra", Query::kEnglish, VELTRA_MODE_ENGLISH_EXACT,
     SqlQuery::kEnglishExact, WordRow::kAll, 5},
    {"English prefix, SQLite B-tree ÷ Veltra", Query::kEnglish, VELTRA_MODE_ENGLISH_PREFIX,
     SqlQuery::kEnglishPrefix, WordRow::kAll, 5},
    {"English whole word, SQLite FTS5 trigram ÷ Veltra", Query::kEnglish, VELTRA_MODE_ENGLISH_WORD,
     SqlQuery::kEnglishWordTrigram, WordRow::kTrigram, 0},
    {"English whole word, SQLite scan ÷ Veltra", Query::kEnglish, VELTRA_MODE_ENGLISH_WORD,
     SqlQuery::kEnglishWordScan, WordRow::kScan, 0},
    {"sememe, SQLite B-tree ÷ Veltra", Query::kSememe, VELTRA_MODE_SEMEME, SqlQuery::kSememe,
     WordRow::kAll, 0},
};

// Lists at most 12 ids for the mismatch message. Each id brings its own leading space, so the
// caller puts the text directly after the name of the side.
std::string IdList(const std::vector<int32_t>& ids) {
  std::string s;
  for (size_t i = 0; i < ids.size() && i < 12; ++i) s += " " + std::to_string(ids[i]);
  return ids.size() > 12 ? s + " ..." : s;
}

void CompareWordSearches(const std::vector<Query>& queries, SqliteDictionary* sql,
                         int* mismatched_rows) {
  // For each row this picks the queries, checks the results of both sides without timing them, and
  // then times the two sides in turn. mismatched_rows goes up by one per table row with a
  // difference, however many queries differ.
  Results results;
  std::vector<int32_t> theirs, ours;
  for (const WordRow& row : kWordRows) {
    // chosen and args run in parallel: args[i] holds the SQL arguments for chosen[i], so each cut
    // below must be made to both.
    std::vector<const Query*> chosen;
    std::vector<SqlArgs> args;
    // Counted before the length filter, so it can serve as the base of the percentage in the
    // trigram label.
    size_t of_kind = 0;
    for (const Query& q : queries) {
      if (q.kind != row.kind) continue;
      ++of_kind;
      SqlArgs a = MakeSqlArgs(q.text, q.utf8);
      // A trigram index is keyed by runs of three characters, so a shorter query has nothing to
      // look up in it.
      if (row.subset == WordRow::kTrigram && a.characters < 3) continue;
      chosen.push_back(&q);
      args.push_back(std::move(a));
    }
    // A scan reads every record: a fixed sample of the queries is enough to time it.
    const size_t sample = options.smoke ? 5 : 100;
    if (row.subset == WordRow::kScan && chosen.size() > sample) {
      std::vector<const Query*> c;
      std::vector<SqlArgs> a;
      // Spreads the sample over the set instead of taking its start: 1,050 queries with a sample
      // of 100 give a step of 10 and the indexes 0, 10, ... 990. The check above keeps the step at
      // 1 or more, and the loop also stops once the sample is full.
      const size_t step = chosen.size() / sample;
      for (size_t i = 0; i < chosen.size() && c.size() < sample; i += step) {
        c.push_back(chosen[i]);
        a.push_back(args[i]);
      }
      chosen.swap(c);
      args.swap(a);
    }
    // In a smoke run the scans are already down to 5 queries here, so this cap acts on the other
    // rows.
    if (options.smoke && chosen.size() > 20) {
      chosen.resize(20);
      args.resize(20);
    }
    // With no queries left there is no row, which also keeps the divisions by n and of_kind below
    // from dividing by zero.
    if (chosen.empty()) continue;
    // The same rows in the same order, for every query.
    int differ = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const int32_t n = VSearchWord(chosen[i]->text.c_str(), results.hits, row.mode);
      // A negative result counts as no hits. The ids are copied because the same hit list is
      // filled again by the next search.
      ours.assign(results.hits->ids, results.hits->ids + std::max(n, 0));
      sql->Run(row.sql, args[i], &theirs);
      if (ours != theirs) {
        // Prints only the first three differences of a row, but goes on counting the rest for the
        // label.
        if (++differ <= 3) {
          std::fprintf(stderr, "  rows differ for \"%s\" (mode 0x%x): Veltra%s; SQLite%s\n",
                       chosen[i]->utf8.c_str(), row.mode, IdList(ours).c_str(),
                       IdList(theirs).c_str());
        }
      }
    }
    if (differ > 0) ++*mismatched_rows;
    // Scans get at most three rounds, whatever --rounds says.
    const int rounds = row.subset == WordRow::kScan ? std::min(options.rounds, 3) : options.rounds;
    std::vector<double> veltra, sqlite;
    for (int r = 0; r < rounds; ++r) {
      // One sample is a whole pass over the chosen queries, which keeps the cost of reading the
      // clock out of the per-query figure. The check above has already run each query once on both
      // sides, so no timed pass is the first to touch its data.
      double start = NowSeconds();
      for (const Query* q : chosen) VSearchWord(q->text.c_str(), results.hits, row.mode);
      veltra.push_back(NowSeconds() - start);
      start = NowSeconds();
      for (const SqlArgs& a : args) sql->Run(row.sql, a, &theirs);
      sqlite.push_back(NowSeconds() - start);
    }
    const double n = static_cast<double>(chosen.size());
    std::string work = row.work;
    if (row.subset == WordRow::kTrigram) {
      // For example, 300 chosen out of 400 queries of the kind gives "the 75% of queries".
      work += Format(" (the %.0f%% of queries of 3+ characters)", 100.0 * n / of_kind);
    } else if (row.subset == WordRow::kScan) {
      work += " (" + std::to_string(chosen.size()) + " queries)";
    }
    if (differ > 0) work += " — **" + std::to_string(differ) + " queries give other rows**";
    // The best pass of each side is divided by the number of queries. SQLite's time goes on top of
    // the ratio, as the row labels say.
    AddRatioRow(work, Min(veltra) / n, "", Min(sqlite) / n, row.goal, true, "/query");
  }
}

// ---- Per-query latency of every search kind ----

void MeasureLatencies(const std::vector<SearchKind>& plan) {
  Results results;
  for (const SearchKind& kind : plan) {
    // A copy, so that a smoke run can shorten it. Each kind must have at least one call, because
    // front() and max_element below read an element without checking.
    std::vector<Call> calls = kind.calls;
    if (options.smoke && calls.size() > 20) calls.resize(20);
    // Keeps the best round of each call separately, so the median and the percentile show how the
    // calls differ from one another rather than the noise between rounds. The start value is
    // larger than any real time, so the first round replaces it.
    std::vector<double> best(calls.size(), 1e30);
    // The statistics walk the whole dictionary: fewer rounds.
    const int rounds = kind.calls.front().op == Call::kStat ? 3 : options.rounds;
    for (int r = 0; r < rounds; ++r) {
      for (size_t i = 0; i < calls.size(); ++i) {
        const double start = NowSeconds();
        Run(calls[i], &results);
        best[i] = std::min(best[i], NowSeconds() - start);
      }
    }
    const double median = Median(best), p99 = Quantile(best, 0.99);
    double sum = 0;
    for (const double t : best) sum += t;
    // The cells follow the latency heading, not the field names. The limit of 100e-6 seconds is
    // the "≤ 100 µs" of that heading, so the two must change together.
    Row row{kind.name,
            std::to_string(calls.size()),
            Time(median),
            Time(p99),
            Time(*std::max_element(best.begin(), best.end())),
            Met(median <= 100e-6),
            Time(sum / static_cast<double>(best.size()))};
    latency_table.push_back(row);
    std::fprintf(stderr, "  %s: median %s, p99 %s\n", kind.name.c_str(), row.other.c_str(),
                 row.ratio.c_str());
  }
}

// ---- Children: what must run in a fresh process ----

// Each child prints its figures on one line of standard output.
int ChildMain(const std::vector<std::string>& args) {
  // args must hold at least the child's name. The exit code is 0 on success, 1 when the work
  // itself fails, and 2 for an unknown name or a folder that cannot be entered.
  const std::string& what = args[0];
  // Handled before the change of folder, because its arguments are two file paths and not a
  // dictionary folder.
  if (what == "bulk-load" && args.size() == 3) return BulkLoad(args[1], args[2]) > 0 ? 0 : 1;
  const std::string dict = args.size() > 1 ? args[1] : "";
  // The children below open Veltra.idx by its bare name, so they must run inside the dictionary's
  // folder. Without a folder argument the path is empty, chdir fails and the child exits with 2.
  if (chdir(dict.c_str()) != 0) return 2;
  if (what == "load") {
    // Taken before the load so that the parent can subtract what the program itself already
    // occupies.
    const int64_t before = ResidentBytes();
    const double start = NowSeconds();
    const int32_t n = VInitial(nullptr, VELTRA_LOAD_ALL);
    const double seconds = NowSeconds() - start;
    const int64_t after = ResidentBytes();
    if (n <= 0) return 1;
    // MeasureLoad reads these by position: seconds, resident bytes before, resident bytes after.
    std::printf("%.9f %lld %lld\n", seconds, static_cast<long long>(before),
                static_cast<long long>(after));
    return 0;
  }
  if (what == "read" || what == "mmap") {
    const double start = NowSeconds();
    const int fd = open("Veltra.idx", O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    const auto size = static_cast<size_t>(st.st_size);
    // Storing the last byte in a volatile keeps the compiler from dropping the read or the mapping
    // as unused.
    volatile uint8_t sink = 0;
    if (what == "read") {
      auto* bytes = static_cast<uint8_t*>(std::malloc(size));
      size_t done = 0;
      // read may return fewer bytes than asked for, so it is repeated until the file is complete.
      // A result of 0 means that the file ended early and counts as a failure.
      while (done < size) {
        const ssize_t got = read(fd, bytes + done, size - done);
        if (got <= 0) return 1;
        done += static_cast<size_t>(got);
      }
      sink = bytes[size - 1];
    } else {
      // MAP_POPULATE brings the pages in during the call, so their cost falls inside the timed
      // part instead of being put off to the first access.
      void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (map == MAP_FAILED) return 1;
      sink = static_cast<const uint8_t*>(map)[size - 1];
    }
    close(fd);
    const double seconds = NowSeconds() - start;
    (void)sink;
    std::printf("%.9f\n", seconds);
    return 0;
  }
  if (what == "commit" || what == "commit-peak") {
    // dict is a copy this child may change.
    const int rounds = args.size() > 2 ? std::atoi(args[2].c_str()) : 1;
    // Taken before the load, so the peak reported below includes the loaded dictionary and not
    // just what the commit adds.
    const int64_t before = ResidentBytes();
    const int32_t n = VInitial(nullptr, VELTRA_LOAD_ALL);
    if (n <= 0) return 1;
    std::vector<double> commits, baselines;
    int64_t peak = 0;
    char unit[VELTRA_ITEM_BUFFER_SIZE];
    for (int r = 0; r < rounds; ++r) {
      // Spreads the edits over the dictionary while keeping the id between 1 and n: with 100,000
      // records the rounds 0, 1 and 2 edit the records 1, 7920 and 15839.
      const auto id = static_cast<uint32_t>(1 + (r * 7919) % n);
      if (VGetItem(id, VELTRA_ITEM_RECORD, unit) == nullptr) return 1;
      std::string text = unit;
      // Puts the round number right after "E_C=", 4 being the length of that tag; round 2 turns an
      // empty "E_C=" into "E_C=2".
      text.insert(text.find("E_C=") + 4, std::to_string(r));
      VSaveTempUnit(text.data(), static_cast<uint16_t>(text.size()), VELTRA_OP_MODIFY);
      // Reset after the staging and right before the commit, so that the peak belongs to this
      // commit and not to the load or an earlier round.
      ResetPeakRss();
      double start = NowSeconds();
      // A modify adds and removes no record, so a result other than the loaded count is treated as
      // a failed commit.
      if (VCommitUpdatedUnit() != n) return 1;
      commits.push_back(NowSeconds() - start);
      peak = std::max(peak, PeakResidentBytes() - before);
      // The same bytes written, synced, renamed into place and read back into fresh memory.
      std::string bytes;
      {
        std::FILE* f = std::fopen("Veltra.idx", "rb");
        if (f == nullptr) return 1;
        // Reads the image the commit has just written, before the clock starts, so the baseline
        // handles exactly as many bytes as the commit wrote.
        bytes.resize(static_cast<size_t>(fs::file_size("Veltra.idx")));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
        std::fclose(f);
      }
      start = NowSeconds();
      const int fd = open("baseline.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // The order matters: fsync puts the bytes on disk before rename gives them their final name.
      // A short write counts as a failure, since the baseline would then do less work.
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          fsync(fd) != 0 || close(fd) != 0 || rename("baseline.tmp", "baseline.idx") != 0) {
        return 1;
      }
      const int in = open("baseline.idx", O_RDONLY);
      auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t got = read(in, copy + done, bytes.size() - done);
        if (got <= 0) return 1;
        done += static_cast<size_t>(got);
      }
      close(in);
      // Taken before the free, so releasing the buffer is not part of the baseline.
      baselines.push_back(NowSeconds() - start);
      std::free(copy);
    }
    // MeasureCommit reads these by position: best commit, best baseline, largest peak in bytes.
    std::printf("%.9f %.9f %lld\n", Min(commits), Min(baselines), static_cast<long long>(peak));
    return 0;
  }
  return 2;
}

// Runs this program again as a child and returns the numbers it printed, in order. Callers index
// the result directly, so a child that succeeds must print as many figures as its caller reads. A
// failed child ends the whole run.
std::vector<double> ChildFigures(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SelfPath(), "--child"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  if (RunProcess(argv, &output) < 0) {
    std::fprintf(stderr, "veltra_compare: the child \"%s\" failed\n", args[0].c_str());
    std::exit(1);
  }
  std::vector<double> figures;
  char* p = output.data();
  for (;;) {
    // strtod skips white space and moves end past the number; when it finds no number, end stays
    // at p and the loop stops. "0.012 4096 8192" gives three figures.
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) break;
    figures.push_back(v);
    p = end;
  }
  return figures;
}

// A fresh copy of the dictionary's two files, removed when it goes.
class DictionaryCopy {
 public:
  explicit DictionaryCopy(const std::string& dict) {
    // mkdtemp replaces the six X characters in place, so path_ is taken from the pattern only
    // after the call.
    std::string pattern = (fs::temp_directory_path() / "veltra-compare-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::exit(1);
    path_ = pattern;
    for (const char* name : {"Veltra.idx", "VeltraCDR.idx"}) {
      fs::copy_file(fs::path(dict) / name, fs::path(path_) / name);
    }
  }
  ~DictionaryCopy() {
    // The error_code form of remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Each round starts three children in turn, so a drift of the machine touches all three sides
// alike. The number of rounds is fixed here and does not follow --rounds.
void MeasureLoad(const std::string& dict) {
  const double file = static_cast<double>(fs::file_size(fs::path(dict) / "Veltra.idx"));
  const int rounds = options.smoke ? 2 : 9;
  std::vector<double> load, read, map, extra;
  for (int r = 0; r < rounds; ++r) {
    const std::vector<double> l = ChildFigures({"load", dict});
    load.push_back(l[0]);
    // Growth of resident memory beyond one copy of the file: from 5 MB to 27 MB with a 20 MB file
    // leaves 2 MB. It is negative when part of the file is not resident, which is why it is
    // printed with its sign.
    extra.push_back(l[2] - l[1] - file);
    read.push_back(ChildFigures({"read", dict})[0]);
    map.push_back(ChildFigures({"mmap", dict})[0]);
  }
  const std::string range = " (" + Time(Min(load)) + " to " + Time(Quantile(load, 1)) + ")";
  // The goal of 0 makes this row informative only; the row against mmap below carries the goal of
  // 3.
  AddRatioRow("first VInitial in a fresh process ÷ reading the file into fresh memory" + range,
              Min(load), "read", Min(read), 0, false, "");
  AddRatioRow("first VInitial in a fresh process ÷ mmap with MAP_POPULATE", Min(load), "mmap",
              Min(map), 3, false, "");
  // Built by hand because AddRatioRow formats its values as times. The limit is 2e6 bytes, in
  // decimal megabytes like the printed figures.
  Row row;
  row.work = "resident memory after load, beyond the file's size";
  row.veltra = Format("%+.2f MB", Median(extra) / 1e6);
  row.other = "file " + Format("%.2f MB", file / 1e6);
  row.ratio = Format("%.3f", (file + Median(extra)) / file);
  row.goal = "≤ file + 2 MB";
  row.met = Met(Median(extra) <= 2e6);
  table.push_back(row);
}

void MeasureCommit(const std::string& dict) {
  const double file = static_cast<double>(fs::file_size(fs::path(dict) / "Veltra.idx"));
  // The child edits this copy, so the dictionary given by the user stays as it was. The copy must
  // live until ChildFigures has returned.
  DictionaryCopy copy(dict);
  const std::vector<double> f =
      ChildFigures({"commit", copy.path(), std::to_string(options.smoke ? 1 : options.rounds)});
  AddRatioRow("commit of one staged modify ÷ write + fsync + rename + read back", f[0], "baseline",
              f[1], 2, false, "");
  Row row;
  row.work = "peak resident memory of that commit (load included), against the file's size";
  row.veltra = Format("%.1f MB", f[2] / 1e6);
  row.other = "file " + Format("%.2f MB", file / 1e6);
  // The peak divided by the file's size: 50 MB for a 20 MB file gives 2.50 and meets the goal of
  // 3.
  row.ratio = Format("%.2f", f[2] / file);
  row.goal = "≤ 3";
  row.met = Met(f[2] / file <= 3);
  table.push_back(row);
}

// Converts the UTF-8 sources to GBK, as scripts/build-dictionary does, and makes the name
// table, once; then times the compiler against SQLite's bulk load of the same records.
void MeasureCompile(const std::string& sources) {
  const std::string tools = options.tools;
  DictionaryCopy work_dir(options.dict);  // a scratch folder; its copy is not used
  const fs::path work = work_dir.path();
  // Both folders must exist before the conversion, because to_gbk opens its target file without
  // creating folders.
  fs::create_directories(work / "gbk" / "trees");
  auto to_gbk = [&](const fs::path& from, const fs::path& to) {
    std::string out;
    if (RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", "GBK", from.string()}, &out) < 0) {
      std::fprintf(stderr, "veltra_compare: iconv cannot convert %s\n", from.c_str());
      std::exit(1);
    }
    std::FILE* f = std::fopen(to.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  };
  for (const auto& entry : fs::recursive_directory_iterator(sources)) {
    if (entry.path().extension() != ".txt") continue;
    // Keeps the path relative to the sources, so trees/x.txt lands in gbk/trees/x.txt, where
    // --trees looks for it.
    to_gbk(entry.path(), work / "gbk" / fs::relative(entry.path(), sources));
  }
  const fs::path g = work / "gbk";
  // Must come after the conversion, whose files it reads, and before the rounds, since each
  // compile reads names.idx. It is not part of the timed work.
  if (RunProcess({tools + "/veltra_make_names", "--sememes", (g / "sememes.txt").string(),
                  "--roles", (g / "roles.txt").string(), "--out", (g / "names.idx").string()}) <
      0) {
    std::fprintf(stderr, "veltra_compare: veltra_make_names failed\n");
    std::exit(1);
  }
  const int rounds = options.smoke ? 1 : 3;
  std::vector<double> compile, load;
  for (int r = 0; r < rounds; ++r) {
    // RunProcess returns the elapsed seconds, or a negative value on failure. Both sides are timed
    // as whole processes, so each includes its own start.
    const double c =
        RunProcess({tools + "/veltra_compile", "--quiet", "--names", (g / "names.idx").string(),
                    "--records", (g / "records.txt").string(), "--trees", (g / "trees").string(),
                    "--value-pairs", (g / "value_pairs.txt").string(), "--head-pairs",
                    (g / "head_pairs.txt").string(), "--out", (work / "out").string()});
    const double l = RunProcess({SelfPath(), "--child", "bulk-load", (g / "records.txt").string(),
                                 (work / "sqlite.db").string()});
    if (c < 0 || l < 0) {
      std::fprintf(stderr, "veltra_compare: the compile or the bulk load failed\n");
      std::exit(1);
    }
    compile.push_back(c);
    load.push_back(l);
  }
  // Here a higher ratio is better: 8 s for SQLite against 2 s for the compiler gives 4.0, which
  // just meets the goal.
  AddRatioRow("compile the whole dictionary: SQLite bulk load ÷ veltra_compile", Min(compile),
              "SQLite", Min(load), 4, true, "");
}

// Needs the dictionary that Main loaded into this process, since it looks for the word there
// before starting the host. The search uses the query's text, while the command line gets its
// UTF-8 form.
void MeasureHost(const std::string& dict, const std::vector<Query>& queries) {
  // A common two-character word that the dictionary holds.
  std::string word;
  auto hits = std::make_unique<HitList>();
  for (const Query& q : queries) {
    if (q.kind == Query::kChinese && q.category == "word2-common" &&
        VSearchWord(q.text.c_str(), hits.get(), VELTRA_MODE_CHINESE_EXACT) > 0) {
      word = q.utf8;
      break;
    }
  }
  const std::string host = options.tools + "/veltra";
  const int rounds = options.smoke ? 2 : 21;
  std::vector<double> veltra, cat;
  std::string output;
  for (int r = 0; r < rounds; ++r) {
    const double v = RunProcess({host, "--dict", dict, "search", word}, &output);
    const double c = RunProcess({"/bin/cat", (fs::path(dict) / "Veltra.idx").string()});
    if (v < 0 || c < 0) {
      std::fprintf(stderr, "veltra_compare: the host or cat failed\n");
      std::exit(1);
    }
    veltra.push_back(v);
    cat.push_back(c);
  }
  // Compares medians, where the other time ratios compare best rounds.
  AddRatioRow(
      "host cold start (veltra search " + word + ", start to printed result) ÷ cat of the image",
      Median(veltra), "cat", Median(cat), 0, false, "");
}

int Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Returns the argument after the current one and moves i past it, so the loop does not take
    // the value for an option. A missing value ends the program with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "veltra_compare: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--child") {
      // Everything after --child belongs to the child. It returns before the paths are resolved
      // and the dictionary is loaded, so a load child starts without one in memory.
      return ChildMain(std::vector<std::string>(argv + i + 1, argv + argc));
    } else if (arg == "--dict") {
      options.dict = value();
    } else if (arg == "--sources") {
      options.sources = value();
    } else if (arg == "--queries") {
      options.queries = value();
    } else if (arg == "--tools") {
      options.tools = value();
    } else if (arg == "--rounds") {
      // atoi gives 0 for text that is not a number, and the maximum raises that to 1, so that each
      // timing has at least one sample.
      options.rounds = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--only") {
      options.only = value();
    } else if (arg == "--smoke") {
      options.smoke = true;
      // The order of the options counts: a --rounds after --smoke replaces this 1.
      options.rounds = 1;
    } else if (arg == "-h" || arg == "--help") {
      std::printf(
          "usage: veltra_compare [--dict DIR] [--sources DIR] [--queries FILE] [--tools DIR]\n"
          "                      [--rounds N] [--only SECTIONS] [--smoke]\n\n"
          "Prints one table of ratios, each of two things measured in turn in this run:\n"
          "the library's searches against SQLite (after checking both give the same rows),\n"
          "every search kind per query, load, commit, compile and the host's cold start.\n"
          "SECTIONS: search,latency,load,commit,compile,host (default: all).\n"
          "--smoke: one round of few queries, for CI; the figures mean nothing.\n");
      return 0;
    } else {
      std::fprintf(stderr, "veltra_compare: unknown argument \"%s\" (see --help)\n", arg.c_str());
      return 2;
    }
  }
  // Made absolute so that the path stays valid when the current folder changes, as it does in the
  // children.
  options.dict = fs::absolute(options.dict).string();
  if (options.sources.empty()) options.sources = options.dict + "/sources";
  options.sources = fs::absolute(options.sources).string();
  if (options.tools.empty()) {
    // Goes up two levels from the program: /x/build/bench/veltra_compare gives /x/build/tools.
    options.tools = (fs::path(SelfPath()).parent_path().parent_path() / "tools").string();
  }
  const std::vector<Query> queries = ReadQuerySet(options.queries);
  int mismatched = 0;
  {
    // The inner block ends this guard's life before PrintTables writes the results to standard
    // output.
    QuietStdout quiet;
    // Loaded whichever sections are wanted, because MeasureHost also searches it.
    LoadDictionary(options.dict);
    if (Wanted("search")) {
      std::fprintf(stderr, "veltra_compare: building the SQLite copy of the dictionary\n");
      // Built from the loaded dictionary, so it must follow LoadDictionary. It is released at the
      // end of this block, before the latencies are measured.
      const std::unique_ptr<SqliteDictionary> sql = SqliteDictionary::FromLoadedDictionary();
      std::fprintf(stderr, "veltra_compare: word searches against SQLite\n");
      CompareWordSearches(queries, sql.get(), &mismatched);
    }
    if (Wanted("latency")) {
      std::fprintf(stderr, "veltra_compare: every search kind, per query\n");
      MeasureLatencies(MakePlan(queries));
    }
  }
  if (Wanted("load")) {
    std::fprintf(stderr, "veltra_compare: load in fresh processes\n");
    MeasureLoad(options.dict);
  }
  if (Wanted("commit")) {
    std::fprintf(stderr, "veltra_compare: commit\n");
    MeasureCommit(options.dict);
  }
  if (Wanted("compile")) {
    std::fprintf(stderr, "veltra_compare: compile\n");
    MeasureCompile(options.sources);
  }
  if (Wanted("host")) {
    std::fprintf(stderr, "veltra_compare: host cold start\n");
    MeasureHost(options.dict, queries);
  }
  PrintTables();
  // Differing rows make the exit status 1, after the tables have been printed. A missed goal shows
  // only in the table and does not change the status.
  if (mismatched > 0) {
    std::printf("\n%d search modes gave other rows than SQLite for some queries (see above).\n",
                mismatched);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace veltra::bench

int main(int argc, char** argv) { return veltra::bench::Main(argc, argv); }
