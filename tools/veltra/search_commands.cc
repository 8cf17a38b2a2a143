// search_commands.cc: search, show, repeats and same-def.
#include <algorithm>
#include <memory>
#include <optional>

#include "command_line.h"
#include "errors.h"
#include "groups.h"
#include "query.h"
#include "text.h"
#include "trees.h"

namespace veltra_host {

namespace {

struct SearchMode {
  const char* name;
  int32_t chinese;  // 0: the mode has no Chinese form
  int32_t english;  // 0: no English form
};

constexpr SearchMode kSearchModes[] = {
    {"exact", VELTRA_MODE_CHINESE_EXACT, VELTRA_MODE_ENGLISH_EXACT},
    {"prefix", VELTRA_MODE_CHINESE_PREFIX, VELTRA_MODE_ENGLISH_PREFIX},
    {"suffix", VELTRA_MODE_CHINESE_SUFFIX, 0},
    {"contains", VELTRA_MODE_CHINESE_CONTAINS, 0},
    {"word", 0, VELTRA_MODE_ENGLISH_WORD},
    {"sememe", VELTRA_MODE_SEMEME, VELTRA_MODE_SEMEME},
};

std::string ModesOf(bool english) {
  std::string list;
  for (const SearchMode& mode : kSearchModes) {
    if ((english ? mode.english : mode.chinese) == 0) continue;
    list += (list.empty() ? "" : ", ") + std::string(mode.name);
  }
  const size_t last = list.rfind(", ");
  return last == std::string::npos ? list : list.replace(last, 2, " or ");
}

// A record id typed as a number.
std::optional<int64_t> ParseId(const std::string& text) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(text);
}

int NotFound(const std::string& what) {
  Warn(what);
  return kNotFound;
}

std::string Plural(size_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

void ShowRecords(const Output& out, const std::vector<Record>& records, bool full) {
  if (!full) return out.Table(records);
  for (const Record& record : records) out.Block(record);
}

struct SearchOptions {
  std::vector<std::string> words;
  std::string mode = "exact";
  Language language = Language::kAuto;
  bool full = false;
};

int SearchSememe(Session& session, const SearchOptions& options) {
  Dictionary& dictionary = session.dictionary();
  std::string typed;
  for (const std::string& word : options.words) typed += (typed.empty() ? "" : " ") + word;
  const std::string name = ResolveSememe(typed);
  const std::string gbk = ToGbk(name, "the sememe");
  auto hits = std::make_unique<HitList>();
  int32_t count = 0;
  {
    // A name that is no sememe makes the library print its lookup failure, and find nothing.
    LibraryMessages messages;
    count = VSearchWord(gbk.c_str(), hits.get(), VELTRA_MODE_SEMEME);
    const std::vector<std::string> said = messages.Take();
    ShowLibraryMessages(said);
    if (count == 0 && !said.empty()) throw InputError(name + " is not a sememe of this dictionary");
  }
  if (count < 0) {
    throw InputError("the sememe " + name + " stands alone in more than " +
                     std::to_string(VELTRA_MAX_HITS) + " records, too many for one search");
  }
  const std::vector<Record> records = ReadRecords(dictionary, hits->ids, count);
  const Output& out = session.out();
  if (out.json()) {
    out.Document({{"command", "search"},
                  {"input", typed},
                  {"query", name},
                  {"converted", false},
                  {"language", "sememe"},
                  {"mode", "sememe"},
                  {"count", records.size()},
                  {"records", RecordsJson(records)}});
  } else {
    out.Heading("sememe " + name + ": " + Plural(records.size(), "definition"));
    ShowRecords(out, records, options.full);
  }
  return records.empty() ? NotFound("no record names the sememe " + name + " without a role")
                         : kFound;
}

int Search(Session& session, const SearchOptions& options) {
  if (options.mode == "sememe") return SearchSememe(session, options);
  const Query query = MakeQuery(options.words, options.language, session);
  int32_t mode = 0;
  for (const SearchMode& candidate : kSearchModes) {
    if (options.mode == candidate.name)
      mode = query.english ? candidate.english : candidate.chinese;
  }
  if (mode == 0) {
    throw InputError("mode " + options.mode + " is not for " +
                     (query.english ? "English" : "Chinese") + " words; " +
                     (query.english ? "English" : "Chinese") + " takes " + ModesOf(query.english));
  }
  Dictionary& dictionary = session.dictionary();
  auto hits = std::make_unique<HitList>();
  const int32_t count =
      LibraryCall([&] { return VSearchWord(query.gbk.c_str(), hits.get(), mode); });
  const std::vector<Record> records = ReadRecords(dictionary, hits->ids, std::max(count, 0));
  const Output& out = session.out();
  if (out.json()) {
    Json document = {{"command", "search"}};
    AddQueryJson(document, query);
    document["mode"] = options.mode;
    document["count"] = records.size();
    document["records"] = RecordsJson(records);
    out.Document(document);
  } else {
    ShowQuery(out, query);
    out.Heading(Describe(query) + ", " + options.mode + ": " + Plural(records.size(), "record"));
    ShowRecords(out, records, options.full);
  }
  return records.empty() ? NotFound("no records for " + Describe(query) + ", mode " + options.mode)
                         : kFound;
}

// Targets: record ids when every one is a number, else the words of one word or phrase.
struct TargetOptions {
  std::vector<std::string> targets;
  Language language = Language::kAuto;
};

std::optional<std::vector<int32_t>> TargetIds(const TargetOptions& options,
                                              const Dictionary& dictionary) {
  std::vector<int32_t> ids;
  for (const std::string& target : options.targets) {
    const auto id = ParseId(target);
    if (!id) return std::nullopt;
    if (!dictionary.IsRecord(*id)) {
      throw InputError("no record " + target + ": the dictionary holds records 1 to " +
                       std::to_string(dictionary.record_count()));
    }
    ids.push_back(static_cast<int32_t>(*id));
  }
  return ids;
}

int Show(Session& session, const TargetOptions& options) {
  Dictionary& dictionary = session.dictionary();
  const Output& out = session.out();
  std::optional<Query> query;
  std::vector<int32_t> ids;
  if (auto given = TargetIds(options, dictionary)) {
    ids = *given;
  } else {
    query = MakeQuery(options.targets, options.language, session);
    ids = EveryRecordOf(query->gbk, query->english);
  }
  const std::vector<Record> records = ReadRecords(dictionary, ids.data(), ids.size());
  if (out.json()) {
    Json document = {{"command", "show"}};
    if (query) AddQueryJson(document, *query);
    document["count"] = records.size();
    document["records"] = RecordsJson(records);
    out.Document(document);
  } else {
    if (query) ShowQuery(out, *query);
    for (size_t i = 0; i < records.size(); ++i) {
      if (i > 0) out.Line("");
      out.Block(records[i]);
    }
  }
  if (records.empty()) return NotFound("no records for " + Describe(*query));
  return kFound;
}

// The records a ditto lookup starts from: the ids given, or the exact hits of the word.
struct DittoStart {
  std::optional<Query> query;
  std::vector<int32_t> ids;
};

DittoStart StartDitto(Session& session, const TargetOptions& options) {
  DittoStart start;
  if (auto given = TargetIds(options, session.dictionary())) {
    start.ids = *given;
  } else {
    start.query = MakeQuery(options.targets, options.language, session);
    start.ids = FindWord(start.query->gbk, start.query->english);
  }
  return start;
}

// A ditto lookup lists its own record too: it found something when it lists another.
bool HasOther(const ResultGroup& group) {
  return std::any_of(group.records.begin(), group.records.end(),
                     [&](const Record& record) { return record.id != group.source.id; });
}

int ShowDitto(Session& session, const char* command, const DittoStart& start,
              const std::vector<ResultGroup>& groups, bool found, const std::string& none) {
  const Output& out = session.out();
  std::string about = start.query ? Describe(*start.query) : "the records given";
  if (out.json()) {
    Json document = {{"command", command}};
    if (start.query) AddQueryJson(document, *start.query);
    document["groups"] = GroupsJson(groups);
    out.Document(document);
  } else {
    if (start.query) ShowQuery(out, *start.query);
    ShowGroups(out, std::string(command) + " of " + about, groups);
  }
  if (start.ids.empty()) return NotFound("no records for " + about);
  return found ? kFound : NotFound(none + " " + about);
}

int Repeats(Session& session, const TargetOptions& options) {
  const DittoStart start = StartDitto(session, options);
  const Dictionary& dictionary = session.dictionary();
  const bool english =
      options.language == Language::kEnglish || (start.query && start.query->english);
  std::vector<int32_t> ids(VELTRA_DITTO_WORD_IDS);
  std::vector<ResultGroup> groups;
  bool found = false;
  for (int32_t id : start.ids) {
    const int32_t count =
        LibraryCall([&] { return VGetUnDittoWord(id, english ? VELTRA_ENGLISH : 0, ids.data()); });
    ResultGroup group{dictionary.Read(id), ReadRecords(dictionary, ids.data(), std::max(count, 0)),
                      "", false};
    found = found || HasOther(group);
    groups.push_back(std::move(group));
  }
  return ShowDitto(session, "repeats", start, groups, found, "no repeated records of");
}

struct SameDefOptions : TargetOptions {
  std::string sememe;
};

int SameDef(Session& session, const SameDefOptions& options) {
  const DittoStart start = StartDitto(session, options);
  const Dictionary& dictionary = session.dictionary();
  const std::string given = options.sememe.empty() ? "" : ResolveSememe(options.sememe);
  std::vector<int32_t> ids(VELTRA_DITTO_IDS);
  std::vector<ResultGroup> groups;
  bool found = false;
  for (int32_t id : start.ids) {
    ResultGroup group{dictionary.Read(id), {}, given, false};
    if (group.label.empty()) group.label = FirstPlainSememe(group.source.def);
    if (group.label.empty()) {
      Warn("record " + std::to_string(id) +
           " names no sememe without a role; give one with --sememe");
      groups.push_back(std::move(group));
      continue;
    }
    const std::string gbk = ToGbk(group.label, "the sememe");
    const int32_t count = LibraryCall([&] { return VGetUnDittoDEF(id, gbk.c_str(), ids.data()); });
    group.records = ReadRecords(dictionary, ids.data(), std::max(count, 0));
    found = found || HasOther(group);
    groups.push_back(std::move(group));
  }
  return ShowDitto(session, "same-def", start, groups, found, "no records share the DEF of");
}

void AddTargets(CLI::App* command, TargetOptions* options) {
  command->add_option("target", options->targets, "A record id, or a word (several: a phrase)")
      ->required();
  AddLanguageFlags(command, &options->language);
}

}  // namespace

void AddSearchCommands(CLI::App& app, Action* action) {
  {
    auto options = std::make_shared<SearchOptions>();
    auto* command = app.add_subcommand(
        "search", "Find records by a Chinese or English word, or by a sememe name");
    command->add_option("word", options->words, "The word (several: an English phrase)")
        ->required();
    command
        ->add_option("--mode,-m", options->mode,
                     "exact, prefix, suffix or contains for Chinese; exact, prefix or word "
                     "(whole word) for English; sememe: the records naming a sememe")
        ->check(CLI::IsMember({"exact", "prefix", "suffix", "contains", "word", "sememe"}))
        ->capture_default_str();
    AddLanguageFlags(command, &options->language);
    command->add_flag("--full,-f", options->full, "Show every field of each record");
    command->callback([=] { *action = [=](Session& s) { return Search(s, *options); }; });
  }
  {
    auto options = std::make_shared<TargetOptions>();
    auto* command = app.add_subcommand(
        "show", "Show records by id, or every record of a word with all its fields");
    AddTargets(command, options.get());
    command->callback([=] { *action = [=](Session& s) { return Show(s, *options); }; });
  }
  {
    auto options = std::make_shared<TargetOptions>();
    auto* command = app.add_subcommand(
        "repeats", "For each record of a word (or id), the records with the same word and DEF");
    AddTargets(command, options.get());
    command->callback([=] { *action = [=](Session& s) { return Repeats(s, *options); }; });
  }
  {
    auto options = std::make_shared<SameDefOptions>();
    auto* command = app.add_subcommand(
        "same-def",
        "For each record of a word (or id), every record with the same DEF text, found "
        "through a sememe the DEF names without a role");
    AddTargets(command, options.get());
    command->add_option("--sememe,-s", options->sememe,
                        "The sememe to look through (default: the DEF's first one without a "
                        "role); english|中文, or either part");
    command->callback([=] { *action = [=](Session& s) { return SameDef(s, *options); }; });
  }
}

}  // namespace veltra_host
