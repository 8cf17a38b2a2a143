// compiler.cc: reading the sources, writing the empty image, staging and committing.
//
// The work happens in a staging folder inside the output folder, because the library reads
// and writes its files in the current directory. Only a complete dictionary is moved into
// the output folder; a failure anywhere leaves the folder's old files in place.
#include "compiler/compiler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/gbk_text.h"
#include "compiler/def_check.h"
#include "compiler/pair_file.h"
#include "compiler/records_file.h"
#include "compiler/source_file.h"
#include "compiler/tree_file.h"
#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "files/image_builder.h"
#include "files/index_image.h"
#include "platform/env.h"
#include "records/def_verify.h"
#include "records/text_unit.h"
#include "veltra.h"

namespace veltra::compiler {

namespace fs = std::filesystem;

namespace {

constexpr char kNameFile[] = "VeltraCDR.idx";
constexpr char kIndexFileName[] = "Veltra.idx";
constexpr size_t kMaxPairs = 65535;      // the pair counts are 16-bit
constexpr size_t kProgressFrom = 20000;  // units; smaller inputs compile at a glance

// The staging folder, removed at exit too, since a fatal library error ends the process.
std::string& StagingFolder() {
  static std::string folder;
  return folder;
}

void RemoveStaging() {
  std::string& folder = StagingFolder();
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  folder.clear();
}

// Makes a folder the current directory and goes back to the previous one when destroyed.
class WorkIn {
 public:
  explicit WorkIn(const std::string& folder) {
    std::error_code error;
    previous_ = fs::current_path(error);
    if (!error) fs::current_path(folder, error);
    ok_ = !error;
  }
  ~WorkIn() {
    if (!ok_) return;
    std::error_code error;
    fs::current_path(previous_, error);
    if (error) std::fprintf(stderr, "veltra_compile: cannot return to the directory\n");
  }
  WorkIn(const WorkIn&) = delete;
  WorkIn& operator=(const WorkIn&) = delete;
  bool ok() const { return ok_; }

 private:
  fs::path previous_;
  bool ok_ = false;
};

// The library reads CR LF lines only; a name table saved with LF line ends is accepted.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// Sememe index by name, without the library's not-found message: the compiler reports
// unknown names itself, with file and line.
class SememeIndex {
 public:
  explicit SememeIndex(const NameTableSet& names) {
    for (int i = 0; i < kSememeCount; ++i) {
      if (names.sememes[i][0] != 0) index_.emplace(names.sememes[i], i);
    }
  }
  int Find(const std::string& name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, int> index_;
};

// A pair table as the image holds it: keys ascending, the counterparts of one key in the
// order of the file, and one spare zero entry after the last pair.
struct PairTable {
  std::vector<uint8_t> keys, values;
  uint16_t count = 0;
};

bool BuildPairTable(const SourceFile& file, const std::vector<SourcePair>& pairs,
                    const SememeIndex& sememes, PairTable* table, Diagnostics* diag) {
  const int errors_before = diag->errors();
  if (pairs.size() > kMaxPairs) {
    diag->Error(file.name(), std::to_string(pairs.size()) + " pairs; a table holds at most " +
                                 std::to_string(kMaxPairs));
    return false;
  }
  struct Resolved {
    int key, value, line;
  };
  std::vector<Resolved> resolved;
  for (const SourcePair& pair : pairs) {
    const int key = sememes.Find(pair.key), value = sememes.Find(pair.value);
    if (key < 0 || value < 0) {
      diag->Error(file.name(), pair.line, 0,
                  "\"" + (key < 0 ? pair.key : pair.value) + "\" is not in the name table");
      continue;
    }
    resolved.push_back({key, value, pair.line});
  }
  std::stable_sort(resolved.begin(), resolved.end(),
                   [](const Resolved& a, const Resolved& b) { return a.key < b.key; });
  for (size_t i = 1; i < resolved.size(); ++i) {
    for (size_t j = i; j-- > 0 && resolved[j].key == resolved[i].key;) {
      if (resolved[j].value == resolved[i].value) {
        diag->Error(file.name(), std::max(resolved[i].line, resolved[j].line), 0,
                    "the same pair as on line " +
                        std::to_string(std::min(resolved[i].line, resolved[j].line)));
      }
    }
  }
  if (diag->errors() != errors_before) return false;
  table->count = static_cast<uint16_t>(resolved.size());
  table->keys.assign(2 * (resolved.size() + 1), 0);
  table->values.assign(2 * (resolved.size() + 1), 0);
  for (size_t i = 0; i < resolved.size(); ++i) {
    StoreLe16(table->keys.data() + 2 * i, static_cast<uint16_t>(resolved[i].key));
    StoreLe16(table->values.data() + 2 * i, static_cast<uint16_t>(resolved[i].value));
  }
  return true;
}

// Everything read from the sources before any file is written.
struct Sources {
  SourceFile names, records;
  SourceFile value_pairs, head_pairs;
  std::vector<SourceUnit> units;
  std::vector<TreeNode> trees[kTrees];
  std::vector<SourcePair> value_pair_lines, head_pair_lines;
};

void ReadTrees(const std::string& folder, SourceEncoding encoding, Sources* sources,
               Diagnostics* diag) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    diag->Error(folder, "not a folder; --trees names a folder of tree00.txt to tree10.txt");
    return;
  }
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    bool known = false;
    for (int t = 0; t < kTrees; ++t) known = known || name == TreeFileName(t);
    if (!known && entry.is_regular_file()) {
      diag->Warning(entry.path().string(), 0, "not one of tree00.txt to tree10.txt; ignored");
    }
  }
  for (int t = 0; t < kTrees; ++t) {
    const fs::path path = fs::path(folder) / TreeFileName(t);
    if (!fs::exists(path, error)) continue;
    SourceFile file;
    if (!file.Read(path.string(), diag, encoding)) continue;
    sources->trees[t] = ReadTree(file, t, diag);
    if (TreeBytes(sources->trees[t]) > kMaxTreeBytes) {
      diag->Error(file.name(), "the tree takes " + std::to_string(TreeBytes(sources->trees[t])) +
                                   " bytes; a tree takes at most " + std::to_string(kMaxTreeBytes));
    }
  }
}

bool ReadSources(const CompileOptions& options, Sources* sources, Diagnostics* diag) {
  const SourceEncoding encoding = options.encoding;
  if (sources->names.Read(options.names, diag) &&
      sources->records.Read(options.records, diag, encoding)) {
    sources->units = ReadUnits(sources->records, diag);
    if (sources->units.empty() && diag->ok()) {
      diag->Error(options.records, "no records; a dictionary needs at least one");
    }
    if (sources->units.size() > static_cast<size_t>(kMaxRecordCount)) {
      diag->Error(options.records, std::to_string(sources->units.size()) +
                                       " records; a dictionary holds at most " +
                                       std::to_string(kMaxRecordCount));
    }
  }
  if (!options.trees.empty()) ReadTrees(options.trees, encoding, sources, diag);
  if (!options.value_pairs.empty() &&
      sources->value_pairs.Read(options.value_pairs, diag, encoding)) {
    sources->value_pair_lines = ReadPairs(sources->value_pairs, diag);
  }
  if (!options.head_pairs.empty() && sources->head_pairs.Read(options.head_pairs, diag, encoding)) {
    sources->head_pair_lines = ReadPairs(sources->head_pairs, diag);
  }
  return diag->ok();
}

// Reads the name table in the current directory and writes Veltra.idx with no records, the
// trees and the pair tables.
bool WriteEmptyImage(const Sources& sources, Diagnostics* diag, CompileSummary* summary) {
  auto names = std::make_unique<NameTableSet>();
  if (!ReadNameTables(names.get())) {
    diag->Error(sources.names.name(), "the library refused the name table (its reason is above)");
    return false;
  }
  const SememeIndex sememes(*names);
  for (const char* name : kKeySememeNames) {
    if (sememes.Find(name) < 0) {
      diag->Error(sources.names.name(), "the name table lacks \"" + std::string(name) +
                                            "\", which the library's searches need");
    }
  }
  PairTable value_pairs, head_pairs;
  BuildPairTable(sources.value_pairs, sources.value_pair_lines, sememes, &value_pairs, diag);
  BuildPairTable(sources.head_pairs, sources.head_pair_lines, sememes, &head_pairs, diag);
  if (!diag->ok()) return false;

  TreeArea trees = BuildTreeArea(sources.trees);
  for (const auto& tree : sources.trees) summary->tree_nodes += static_cast<int>(tree.size());
  summary->value_pairs = value_pairs.count;
  summary->head_pairs = head_pairs.count;

  ImageBuilder builder;
  builder.SetValuePairs(value_pairs.count, value_pairs.keys.data(), value_pairs.values.data());
  builder.SetHeadPairs(head_pairs.count, head_pairs.keys.data(), head_pairs.values.data());
  builder.SetTrees(trees.starts, trees.bytes.data(), trees.bytes.size());
  std::string message;
  const std::unique_ptr<FileBuffer> image = builder.Build(&message);
  if (image == nullptr) FatalMessage(message.c_str());
  WriteIndexImage(*image);
  return true;
}

std::string UnitErrorText(UnitError error) {
  switch (error) {
    case UnitError::kBrokenLayout:
      return "the library cannot read the unit's lines; is a value longer than 255 bytes?";
    case UnitError::kRecordTooLong:
      return "the record would be longer than 255 bytes (its six texts and its encoded DEF)";
    case UnitError::kNameNotFound:
      return "the DEF names a sememe or role that is not in the name table";
    case UnitError::kBeyondFormat:
      return "the DEF cannot be stored (more than 15 items, an empty item, or a part in "
             "parentheses of 64 bytes or more)";
    case UnitError::kNone:
      break;
  }
  return "the unit cannot be stored";
}

constexpr int kTagColumns = 5;  // a value's first column: after "DEF="

// What the span VVerifyDEF reports points at: an empty item is shown with its commas, a
// repeated item from its first to its second occurrence, an unknown name alone (perhaps
// with the comma after it).
std::string DefErrorKind(std::string span) {
  if (span.empty() || span == "," || span.compare(0, 2, ",,") == 0) return "an empty item";
  if (span.back() == ',') span.pop_back();
  if (span.find(',') != std::string::npos) return "the same item written twice";
  return "a name that is not in the name table";
}

// The compiler's checks of one unit, each failure reported; true when it may be staged. The
// DEF is checked as VVerifyDEF checks it, over names.
bool CheckUnit(const CompileOptions& options, const NameTables& names, const std::string& file,
               const SourceUnit& unit, Diagnostics* diag) {
  if (unit.text.size() > static_cast<size_t>(kMaxUnitLength)) {
    diag->Error(file, unit.line, 0, "the unit is longer than the library accepts");
    return false;
  }
  const std::string_view def(unit.text.data() + unit.def_offset, unit.def_length);
  auto report = [&](size_t offset, const std::string& message) {
    diag->Error(file, unit.def_line, kTagColumns + tools::GbkCharCount(def.substr(0, offset)),
                message);
  };
  if (const auto problem = CheckDefForm(def)) {
    report(problem->offset, problem->message);
    return false;
  }
  int32_t position = 0, length = 0;
  const auto size = static_cast<int32_t>(def.size());
  if (options.verify_defs && VerifyDef(names, def.data(), size, &position, &length)) {
    position = std::clamp(position, 0, size);
    length = std::clamp(length, 0, size - position);
    const std::string span(def.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
    report(static_cast<size_t>(position), "DEF error at \"" + span + "\": " + DefErrorKind(span));
    return false;
  }
  uint8_t record[kMaxRecordLength + 1];
  int32_t no = 0;
  const UnitError error = ParseUnitChecked(names, unit.text.data(), unit.text.size(), record, &no);
  if (error != UnitError::kNone) {
    const bool in_def = error == UnitError::kNameNotFound || error == UnitError::kBeyondFormat;
    diag->Error(file, in_def ? unit.def_line : unit.line, 0, UnitErrorText(error));
    return false;
  }
  if (const auto problem = CheckStoredDef(names, record, def)) {
    report(problem->offset, problem->message);
    return false;
  }
  return true;
}

// Whether each unit passes CheckUnit, found on several threads before the library is asked
// to stage any, with no message: a name not found prints nothing, errors are only counted. A
// unit that fails is checked again in file order, so that its messages come out where they
// belong.
std::vector<char> CheckAhead(const CompileOptions& options, const Sources& sources) {
  const size_t total = sources.units.size();
  std::vector<char> passed(total);
  NameTables quiet = Engine().Names();
  quiet.report_missing = false;
  constexpr size_t kUnitsPerTask = 2048;
  const size_t tasks = (total + kUnitsPerTask - 1) / kUnitsPerTask;
  ParallelFor(static_cast<int>(tasks), sources.records.bytes().size(), [&](int task) {
    const size_t from = static_cast<size_t>(task) * kUnitsPerTask;
    for (size_t k = from; k < std::min(from + kUnitsPerTask, total); ++k) {
      Diagnostics silent(stderr, 0);
      passed[k] = CheckUnit(options, quiet, sources.records.name(), sources.units[k], &silent);
    }
  });
  return passed;
}

// Stages every unit as an append; false when any unit was refused.
bool StageUnits(const CompileOptions& options, const Sources& sources, Diagnostics* diag) {
  const std::string& file = sources.records.name();
  const size_t total = sources.units.size();
  const size_t step = std::max<size_t>(total / 10, 1);
  const std::vector<char> passed = CheckAhead(options, sources);
  for (size_t k = 0; k < total && !diag->full(); ++k) {
    const SourceUnit& unit = sources.units[k];
    if (!passed[k] && !CheckUnit(options, Engine().Names(), file, unit, diag)) continue;
    if (!VSaveTempUnit(unit.text.data(), static_cast<uint16_t>(unit.text.size()),
                       VELTRA_OP_APPEND)) {
      diag->Error(file, unit.line, 0, "the library refused the unit");
      continue;
    }
    if (total >= kProgressFrom && (k + 1) % step == 0) {
      diag->Note("veltra_compile: staged " + std::to_string(k + 1) + " of " +
                 std::to_string(total) + " records");
    }
  }
  return diag->ok();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// The compile proper, inside the staging folder.
bool BuildInStaging(const CompileOptions& options, const Sources& sources, Diagnostics* diag,
                    CompileSummary* summary) {
  if (!WriteWholeFile(kNameFile, WithCrLf(sources.names.bytes()))) {
    diag->Error(StagingFolder(), "cannot write the name table there");
    return false;
  }
  if (!WriteEmptyImage(sources, diag, summary)) return false;
  VInitial(nullptr, VELTRA_LOAD_ALL);  // 0: there are no records yet
  if (!Engine().Loaded()) {
    diag->Error(StagingFolder(), "the library could not load the image it wrote");
    return false;
  }
  auto start = std::chrono::steady_clock::now();
  if (!StageUnits(options, sources, diag)) return false;
  const size_t total = sources.units.size();
  if (total >= kProgressFrom) {
    diag->Note("veltra_compile: staged in " + Seconds(SecondsSince(start)) + "; committing");
  }
  start = std::chrono::steady_clock::now();
  summary->records = VCommitUpdatedUnit();
  if (summary->records == 0) {
    diag->Error(sources.records.name(), "the library could not commit the records");
    return false;
  }
  if (total >= kProgressFrom) {
    diag->Note("veltra_compile: committed in " + Seconds(SecondsSince(start)));
  }
  if (static_cast<size_t>(summary->records) != total) {
    diag->Warning(
        sources.records.name(), 0,
        std::to_string(total) + " units made " + std::to_string(summary->records) + " records");
  }
  return true;
}

// Moves the finished files from the staging folder into the output folder.
bool Publish(const std::string& staging, const std::string& out, Diagnostics* diag) {
  for (const char* name : {kNameFile, kIndexFileName}) {
    std::error_code error;
    fs::rename(fs::path(staging) / name, fs::path(out) / name, error);
    if (error) {
      diag->Error((fs::path(out) / name).string(), "cannot write: " + error.message());
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TreeFileName(int t) {
  char name[16];
  std::snprintf(name, sizeof name, "tree%02d.txt", t);
  return name;
}

bool Compile(const CompileOptions& options, Diagnostics* diag, CompileSummary* summary) {
  *summary = CompileSummary();
  auto sources = std::make_unique<Sources>();
  if (!ReadSources(options, sources.get(), diag)) return false;

  std::error_code error;
  const fs::path out = fs::absolute(options.out, error);
  if (!error) fs::create_directories(out, error);
  if (error) {
    diag->Error(options.out, "cannot make the output folder: " + error.message());
    return false;
  }
  std::string staging;
  if (Env::Default().MakeTempDirectory(out.string(), ".veltra_compile.", &staging) !=
      FileStatus::kOk) {
    diag->Error(options.out, std::string("cannot make a staging folder: ") + std::strerror(errno));
    return false;
  }
  static const bool registered = std::atexit(RemoveStaging) == 0;
  (void)registered;
  StagingFolder() = staging;

  bool built = false;
  {
    WorkIn work(staging);
    if (!work.ok()) {
      diag->Error(staging, "cannot work in the staging folder");
    } else {
      built = BuildInStaging(options, *sources, diag, summary);
    }
  }
  built = built && Publish(staging, out.string(), diag);
  RemoveStaging();
  return built;
}

}  // namespace veltra::compiler
