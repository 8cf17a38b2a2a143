// soak.cc: a long, bounded run of mixed calls on a real dictionary, checked against a model.
//
//   veltra_soak --dict DIR [--calls 100000] [--commits 50] [--seed 1] [--max-growth-mb 4]
//
// The dictionary (Veltra.idx and VeltraCDR.idx in DIR) is copied into a temporary folder and
// never changed where it is. The run mixes searches, reads, staged modifies, deletes and
// appends and commits, as a host uses the library, through veltra.h alone. The soak keeps its
// own model of the dictionary, the list of expected records, and after every commit checks
// that the library holds exactly those records, in dictionary order; between commits every
// read and search is checked against it too. Memory must not grow: the resident size is
// sampled after every commit, and the second half of the run may not add more than a few MB
// (LeakSanitizer, in the sanitizer build, looks for leaks at exit). Exit status 0 when everything
// held, 1 at the first difference (one line on standard error says what), 2 for a usage error.
#include <stdio.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "veltra.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFields = 8;  // NO., W_C, G_C, E_C, W_E, G_E, E_E, DEF
constexpr const char* kTags[kFields] = {
    "NO.=", "W_C=", "G_C=", "E_C=", "W_E=", "G_E=", "E_E=", "DEF="};
enum Field { kNo, kWC, kGC, kEC, kWE, kGE, kEE, kDEF };

// A record as its text unit gives it; fields[kNo] is not kept in the model.
struct Record {
  std::string fields[kFields];
  bool operator==(const Record& other) const {
    for (int f = kWC; f < kFields; ++f) {
      if (fields[f] != other.fields[f]) return false;
    }
    return true;
  }
  // The dictionary order: W_C, then DEF text, then W_E, as unsigned bytes (std::string
  // compares its chars so).
  bool operator<(const Record& other) const {
    for (int f : {kWC, kDEF, kWE}) {
      if (fields[f] != other.fields[f]) return fields[f] < other.fields[f];
    }
    return false;
  }
  std::string Key() const { return fields[kWC] + '\0' + fields[kDEF] + '\0' + fields[kWE]; }
  std::string Unit(int32_t no) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", no);
    std::string unit;
    for (int f = 0; f < kFields; ++f) {
      unit += kTags[f];
      unit += f == kNo ? std::string(digits) : fields[f];
      unit += "\r\n";
    }
    return unit;
  }
};

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "veltra_soak: " << what << "\n";
  std::exit(1);
}

Record Parse(const char* unit) {
  Record r;
  std::istringstream in(unit);
  std::string line;
  for (int f = 0; f < kFields; ++f) {
    if (!std::getline(in, line) || line.compare(0, 4, kTags[f]) != 0) {
      Fail(std::string("a unit without its ") + kTags[f] + " line: " + unit);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.fields[f] = line.substr(4);
  }
  return r;
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

class Soak {
 public:
  explicit Soak(uint32_t seed) : random_(seed) {}

  void Load() {
    const int32_t count = VInitial(nullptr, VELTRA_LOAD_ALL);
    ++calls_;
    if (count <= 0) Fail("the dictionary does not load");
    model_.clear();
    for (int32_t id = 1; id <= count; ++id) model_.push_back(Read(id));
    CountKeys();
  }

  // One call of the mix (and the reads that check it).
  void Step() {
    ++steps_;
    const int dice = Pick(100);
    if (dice < 35) {
      SearchWord();
    } else if (dice < 50) {
      SearchGroups();
    } else if (dice < 70) {
      ReadOne();
    } else if (dice < 80) {
      Modify();
    } else if (dice < 86) {
      Delete();
    } else if (dice < 92) {
      Append();
    } else {
      Statistics();
    }
  }

  // Commits and checks the whole dictionary against the model.
  void Commit() {
    std::vector<Record> expected;
    for (size_t i = 0; i < model_.size(); ++i) {
      if (state_[i] == kKept) expected.push_back(model_[i]);
      if (state_[i] == kModified) expected.push_back(staged_[i]);
    }
    for (const Record& r : appended_) expected.push_back(r);
    // Equal keys keep their order: only records already in the dictionary share one.
    std::stable_sort(expected.begin(), expected.end());
    const int32_t count = VCommitUpdatedUnit();
    ++calls_;  // the reads that follow count themselves
    if (count != static_cast<int32_t>(expected.size())) {
      Fail("commit " + std::to_string(commits_) + " gave " + std::to_string(count) +
           " records, the model " + std::to_string(expected.size()));
    }
    for (int32_t id = 1; id <= count; ++id) {
      if (!(Read(id) == expected[static_cast<size_t>(id - 1)])) {
        Fail("after commit " + std::to_string(commits_) + " record " + std::to_string(id) +
             " is not the model's: " + Read(id).Unit(id));
      }
    }
    model_ = expected;
    CountKeys();
    ++commits_;
  }

  int64_t steps() const { return steps_; }
  int64_t calls() const { return calls_; }
  int commits() const { return commits_; }
  size_t records() const { return model_.size(); }
  int64_t edits() const { return edits_; }

 private:
  enum State { kKept, kModified, kDeleted };

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  int32_t RandomId() { return 1 + Pick(static_cast<int>(model_.size())); }

  Record Read(int32_t id) {
    ++calls_;
    const char* text = VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, buffer_);
    if (text == nullptr) Fail("VGetItem(" + std::to_string(id) + ") gave no text");
    return Parse(text);
  }

  // After a load or commit: nothing staged, and which keys are shared by several records.
  void CountKeys() {
    state_.assign(model_.size(), kKept);
    staged_.assign(model_.size(), Record{});
    appended_.clear();
    key_count_.clear();
    by_word_[0].clear();
    by_word_[1].clear();
    for (size_t i = 0; i < model_.size(); ++i) {
      ++key_count_[model_[i].Key()];
      by_word_[0][model_[i].fields[kWC]].push_back(i);
      by_word_[1][model_[i].fields[kWE]].push_back(i);
    }
    deleted_ = 0;
  }

  // What VGetItem must give for id now: the model's record, or its staged text.
  const Record& Expected(int32_t id) const {
    const size_t i = static_cast<size_t>(id - 1);
    return state_[i] == kModified ? staged_[i] : model_[i];
  }

  // Every hit a current record, none of them deleted or modified, each read back whole.
  void CheckHits(const int32_t* ids, int32_t count, const char* what) {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t id = ids[k];
      if (id < 1 || id > static_cast<int32_t>(model_.size()) ||
          state_[static_cast<size_t>(id - 1)] != kKept) {
        Fail(std::string(what) + " gave id " + std::to_string(id) + ", no current record");
      }
      if (!(Read(id) == model_[static_cast<size_t>(id - 1)])) {
        Fail(std::string(what) + " hit " + std::to_string(id) + " reads otherwise than the model");
      }
    }
  }

  void SearchWord() {
    const Record& r = model_[static_cast<size_t>(RandomId() - 1)];
    const bool english = Pick(2) == 0;
    const std::string& word = r.fields[english ? kWE : kWC];
    const int32_t modes[] = {VELTRA_MODE_CHINESE_EXACT, VELTRA_MODE_CHINESE_PREFIX,
                             VELTRA_MODE_CHINESE_CONTAINS, VELTRA_MODE_CHINESE_SUFFIX};
    const int32_t english_modes[] = {VELTRA_MODE_ENGLISH_EXACT, VELTRA_MODE_ENGLISH_PREFIX,
                                     VELTRA_MODE_ENGLISH_WORD};
    const int32_t mode = english ? english_modes[Pick(3)] : modes[Pick(4)];
    const int32_t n = VSearchWord(word.c_str(), &hits_, mode);
    ++calls_;
    if (n < 0 || n > VELTRA_MAX_HITS) Fail("VSearchWord gave a count out of range");
    CheckHits(hits_.ids, n, "VSearchWord");
    // An exact search finds every current record of the word (one per DEF text).
    if (mode == VELTRA_MODE_CHINESE_EXACT || mode == VELTRA_MODE_ENGLISH_EXACT) {
      const Field f = english ? kWE : kWC;
      std::set<std::string> defs, found;
      for (size_t i : by_word_[f == kWE][word]) {
        if (state_[i] == kKept) defs.insert(model_[i].fields[kDEF]);
      }
      for (int32_t k = 0; k < n; ++k) {
        const Record& hit = model_[static_cast<size_t>(hits_.ids[k] - 1)];
        if (hit.fields[f] != word) Fail("an exact search found another word");
        found.insert(hit.fields[kDEF]);
      }
      // A search gives up, finding nothing, at 4500 candidates: the records holding the word.
      size_t holding = 0;
      if (n == 0 && !english) {
        for (const Record& m : model_) holding += m.fields[f].find(word) != std::string::npos;
      }
      const bool gave_up = n == 0 && (english || holding >= VELTRA_MAX_HITS);
      if (n < VELTRA_MAX_HITS && !gave_up && found != defs) {
        Fail("an exact search of a word found " + std::to_string(found.size()) +
             " of its DEF texts, the model has " + std::to_string(defs.size()));
      }
    }
  }

  void SearchGroups() {
    const Record& r = model_[static_cast<size_t>(RandomId() - 1)];
    const int32_t n =
        Pick(2) == 0 ? VSearchDEF(r.fields[kWC].c_str(), groups_.data(), 0x2001 + Pick(3))
                     : VSearchRelative(r.fields[kWC].c_str(), groups_.data(), 0x3001 + Pick(8));
    ++calls_;
    if (n < 0 || n > VELTRA_MAX_GROUPS) Fail("a group search gave a count out of range");
    for (int32_t g = 0; g < n; ++g) CheckHits(groups_[g].ids, groups_[g].count, "a group search");
  }

  void ReadOne() {
    const int32_t id = RandomId();
    if (state_[static_cast<size_t>(id - 1)] == kDeleted) return;
    Record got = Read(id);
    if (!(got == Expected(id))) Fail("record " + std::to_string(id) + " reads otherwise");
  }

  // A record to edit: current, and alone with its key, so that the commit's rule for equal
  // keys (a new record replaces an old one with its key) touches no other record.
  int32_t EditableId() {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const int32_t id = RandomId();
      const size_t i = static_cast<size_t>(id - 1);
      if (state_[i] == kKept && key_count_[model_[i].Key()] == 1) return id;
    }
    return 0;
  }

  // A record with a key no record has: the W_C of another, marked with "#" and a number ("#"
  // is no byte of a two-byte GBK character, so the mark is found again, and replaced).
  Record Fresh(const Record& from) {
    Record r = from;
    std::string& wc = r.fields[kWC];
    wc = wc.substr(0, wc.find('#')) + "#" + std::to_string(++fresh_);
    r.fields[kEC] = "soak " + std::to_string(fresh_);
    return r;
  }

  bool Stage(const Record& r, int32_t no, uint32_t operation) {
    const std::string unit = r.Unit(no);
    ++calls_;
    ++edits_;  // refused ones too
    return VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), operation) == 1;
  }

  void Modify() {
    const int32_t id = EditableId();
    if (id == 0) return;
    Record changed = model_[static_cast<size_t>(id - 1)];
    if (Pick(2) == 0) {
      changed = Fresh(changed);  // a new word: the record moves
    } else {
      changed.fields[kEE] = "soak example " + std::to_string(++fresh_);  // same place
    }
    if (!Stage(changed, id, VELTRA_OP_MODIFY)) return;  // too long for a record: nothing staged
    state_[static_cast<size_t>(id - 1)] = kModified;
    staged_[static_cast<size_t>(id - 1)] = changed;
    key_count_[changed.Key()] += 1;
    if (!(Read(id) == changed)) Fail("a staged modify does not read back");
  }

  void Delete() {
    const int32_t id = EditableId();
    // Keep most of the dictionary: a soak that deleted it all would test little.
    if (id == 0 || model_.size() - deleted_ < 10) return;
    if (!Stage(model_[static_cast<size_t>(id - 1)], id, VELTRA_OP_DELETE)) {
      Fail("a delete of a current record was refused");
    }
    state_[static_cast<size_t>(id - 1)] = kDeleted;
    ++deleted_;
  }

  void Append() {
    const Record fresh = Fresh(model_[static_cast<size_t>(RandomId() - 1)]);
    if (!Stage(fresh, 0, VELTRA_OP_APPEND)) return;
    appended_.push_back(fresh);
    key_count_[fresh.Key()] += 1;
  }

  void Statistics() {
    // The count leaves out the records marked for the commit, as the model does.
    int32_t words = 0;
    for (const auto& [word, records] : by_word_[0]) {
      words +=
          std::any_of(records.begin(), records.end(), [&](size_t i) { return state_[i] == kKept; });
    }
    const int32_t n = VStatItemCount(VELTRA_STAT_WC);
    ++calls_;
    if (n != words) {
      Fail("VStatItemCount gave " + std::to_string(n) + " distinct W_C, the model " +
           std::to_string(words));
    }
  }

  std::mt19937 random_;
  std::vector<Record> model_;  // the records at the last load or commit, in id order
  std::vector<State> state_;
  std::vector<Record> staged_;  // the staged text of each modified record
  std::vector<Record> appended_;
  std::map<std::string, int> key_count_;
  // The records of each W_C (0) and W_E (1), by their place in model_.
  std::unordered_map<std::string, std::vector<size_t>> by_word_[2];
  size_t deleted_ = 0;  // staged deletes since the last commit
  HitList hits_{};
  std::vector<HitGroup> groups_ = std::vector<HitGroup>(VELTRA_MAX_GROUPS);
  char buffer_[VELTRA_ITEM_BUFFER_SIZE] = {};
  int64_t steps_ = 0, calls_ = 0, edits_ = 0;
  int commits_ = 0, fresh_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("A long run of mixed calls on a copy of a dictionary, checked against a model");
  std::string dict;
  int64_t calls = 100000;
  int commits = 50;
  uint32_t seed = 1;
  double max_growth_mb = 4;
  app.add_option("--dict", dict, "Folder holding Veltra.idx and VeltraCDR.idx")->required();
  app.add_option("--calls", calls,
                 "Calls of the mix, commits included (the reads that check them come on top)");
  app.add_option("--commits", commits, "Commits, spread evenly over the calls");
  app.add_option("--seed", seed, "Seed of the random choices");
  app.add_option("--max-growth-mb", max_growth_mb,
                 "Resident memory the second half of the run may add");
  CLI11_PARSE(app, argc, argv);
  if (commits < 1 || calls < commits) {
    std::cerr << "veltra_soak: --calls must be at least --commits, which must be at least 1\n";
    return 2;
  }

  // A copy to work on; the library speaks on standard output, which the soak does not need.
  const fs::path source = fs::absolute(dict);
  const fs::path work = fs::temp_directory_path() / ("veltra-soak-" + std::to_string(getpid()));
  fs::create_directories(work);
  for (const char* file : {"Veltra.idx", "VeltraCDR.idx"})
    fs::copy_file(source / file, work / file);
  fs::current_path(work);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 2;

  Soak soak(seed);
  soak.Load();
  const int64_t per_commit = calls / commits;
  // The allocator keeps what the first commits made it take, so growth is measured over the
  // second half of the run: a leak grows there as it did in the first.
  size_t resident_first = 0, resident_halfway = 0, resident_peak = 0;
  while (soak.commits() < commits) {
    const int64_t until = per_commit * (soak.commits() + 1) - 1;
    while (soak.steps() < until) soak.Step();
    soak.Commit();
    const size_t resident = ResidentBytes();
    if (soak.commits() == 1) resident_first = resident;
    if (soak.commits() == (commits + 1) / 2) resident_halfway = resident;
    resident_peak = std::max(resident_peak, resident);
  }
  const size_t resident_end = ResidentBytes();
  std::error_code ignored;
  fs::current_path(source, ignored);
  fs::remove_all(work, ignored);

  auto mb = [](size_t bytes) { return static_cast<double>(bytes) / 1048576; };
  const double growth_mb = mb(resident_end) - mb(resident_halfway);
  std::fprintf(stderr,
               "veltra_soak: %lld calls of the mix (%lld edits staged), %d commits, %lld library "
               "calls with the checks, %zu records at the end; resident %.1f MB after the first "
               "commit, %.1f MB halfway, %.1f MB at the end, peak %.1f MB\n",
               static_cast<long long>(soak.steps()), static_cast<long long>(soak.edits()),
               soak.commits(), static_cast<long long>(soak.calls()), soak.records(),
               mb(resident_first), mb(resident_halfway), mb(resident_end), mb(resident_peak));
  // AddressSanitizer holds freed memory back for a while, so its resident size says little:
  // that build leaves the leaks to LeakSanitizer.
  if (!SanitizerBuild() && growth_mb > max_growth_mb) {
    std::fprintf(stderr, "veltra_soak: resident memory grew by %.1f MB in the second half\n",
                 growth_mb);
    return 1;
  }
  return 0;
}
