// searches.cc: running the record searches and building their documents.
#include "searches.h"

#include <algorithm>
#include <memory>

#include "errors.h"
#include "text.h"

namespace veltra_host {

namespace {

// Turns a typed word, a sememe name or a list of record ids into records, groups of records and
// JSON documents. RunSearch sends a sememe down its own path and any other mode through MakeQuery
// and a mode code; both paths have the library fill an id buffer, which ReadRecords turns into
// records. The show, repeats and same-def commands begin in StartFrom, which takes ids as typed or
// looks a word up, and the ids then feed RepeatGroups or SameDefGroups. The presence of a query in
// TargetRecords tells the JSON builders later which of the two happened.
std::string ModesOf(bool english) {
  std::string list;
  for (const SearchMode& mode : kSearchModes) {
    if ((english ? mode.english : mode.chinese) == 0) continue;
    list += (list.empty() ? "" : ", ") + std::string(mode.name);
  }
  // Only the last separator becomes "or": "a, b, c" turns into "a, b or c", while a single name
  // has no separator and is returned as it is.
  const size_t last = list.rfind(", ");
  return last == std::string::npos ? list : list.replace(last, 2, " or ");
}

// Whether gbk is a sememe the dictionary knows: one bare item its verifier accepts. Asked only
// after a sememe search found nothing and printed a lookup failure, because with searches
// running side by side that message may be another thread's.
bool IsKnownSememe(const std::string& gbk) {
  // A sememe name starts with its English part; a role, a symbol or a second item is no name.
  const auto first = gbk.empty() ? 0 : static_cast<unsigned char>(gbk[0]) | 0x20;
  // Setting bit 0x20 folds upper case to lower ('A' 0x41 becomes 'a' 0x61), and a GBK lead byte,
  // 0x81 or higher, stays above 'z'. An empty name gives 0 and is refused here too.
  if (first < 'a' || first > 'z' || gbk.find_first_of(",=()") != std::string::npos) return false;
  LibraryMessages quiet;  // its own lookup failure says nothing new
  int32_t position = 0, length = 0;
  const bool error =
      VVerifyDEF(gbk.data(), static_cast<int32_t>(gbk.size()), &position, &length) != 0;
  quiet.Take();
  return !error;
}

// Reads the library's count three ways: positive is the number of ids to read, negative means too
// many hits, and zero is either an empty result or, when a message was printed and the name fails
// IsKnownSememe, an InputError.
SearchResult SearchSememe(const Dictionary& dictionary, const std::string& typed,
                          const Trees* trees) {
  if (typed.empty()) throw InputError("the sememe is empty");
  SearchResult result;
  result.sememe = true;
  result.mode = "sememe";
  result.query.input = typed;
  result.query.text = trees != nullptr ? ResolveSememe(typed, *trees) : ResolveSememe(typed);
  const std::string& name = result.query.text;
  const std::string gbk = ToGbk(name, "the sememe");
  result.query.gbk = gbk;
  // The buffer lives on the heap, not on the stack of the calling thread, and is freed as well
  // when one of the throws below leaves the function.
  auto hits = std::make_unique<HitList>();
  int32_t count = 0;
  {
    // A name that is no sememe makes the library print its lookup failure, and find nothing.
    LibraryMessages messages;
    count = VSearchWord(gbk.c_str(), hits.get(), VELTRA_MODE_SEMEME);
    const std::vector<std::string> said = messages.Take();
    ShowLibraryMessages(said);
    if (count == 0 && !said.empty() && !IsKnownSememe(gbk)) {
      throw InputError(name + " is not a sememe of this dictionary");
    }
  }
  // Must come before ReadRecords, which takes count as the number of ids to read.
  if (count < 0) {
    throw InputError("the sememe " + name + " stands alone in more than " +
                     std::to_string(VELTRA_MAX_HITS) + " records, too many for one search");
  }
  result.records = ReadRecords(dictionary, hits->ids, count);
  return result;
}

}  // namespace

SearchResult RunSearch(const Dictionary& dictionary, const std::string& input,
                       const std::string& mode, Language language, bool convert,
                       const Trees* trees) {
  // Sememes leave before MakeQuery because their names go through ResolveSememe instead; language
  // and convert play no part for them. The sememe row of kSearchModes therefore serves the mode
  // lists in the messages, not the loop below.
  if (mode == "sememe") return SearchSememe(dictionary, input, trees);
  SearchResult result;
  result.mode = mode;
  result.query = MakeQuery(input, language, convert);
  const Query& query = result.query;
  int32_t code = 0;
  // Kept apart from code because 0 alone is ambiguous: "suffix" with an English word is a known
  // mode whose code is 0, while a misspelt mode leaves code at 0 without any match. The unknown
  // case has to be tested first.
  bool known = false;
  for (const SearchMode& candidate : kSearchModes) {
    if (mode != candidate.name) continue;
    known = true;
    code = query.english ? candidate.english : candidate.chinese;
  }
  const char* language_name = query.english ? "English" : "Chinese";
  if (!known) {
    throw InputError("there is no mode " + mode + "; " + language_name + " takes " +
                     ModesOf(query.english) + ", and any word sememe");
  }
  if (code == 0) {
    throw InputError("mode " + mode + " is not for " + language_name + " words; " + language_name +
                     " takes " + ModesOf(query.english));
  }
  auto hits = std::make_unique<HitList>();
  // A negative return is clamped to 0, so it gives an empty result and does not reach ReadRecords
  // as a length.
  const int32_t count =
      LibraryCall([&] { return VSearchWord(query.gbk.c_str(), hits.get(), code); });
  result.records = ReadRecords(dictionary, hits->ids, std::max(count, 0));
  return result;
}

Json SearchJson(const SearchResult& result) {
  Json document = {{"command", "search"}};
  // A sememe search did not pass through MakeQuery, so the fields that describe the query are
  // written by hand here, with converted fixed at false.
  if (result.sememe) {
    document["input"] = result.query.input;
    document["query"] = result.query.text;
    document["converted"] = false;
    document["language"] = "sememe";
  } else {
    AddQueryJson(document, result.query);
  }
  document["mode"] = result.mode;
  document["count"] = result.records.size();
  document["records"] = RecordsJson(result.records);
  return document;
}

std::optional<int64_t> ParseId(const std::string& text) {
  // Nine digits at most keeps the value at or below 999999999, which fits the int32_t that
  // TargetIds narrows it to. Signs and spaces are refused, leading zeros are accepted ("007" is
  // 7), and a number of ten digits is no id, so TargetIds treats it as a word.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(text);
}

namespace {

std::optional<std::vector<int32_t>> TargetIds(const Targets& targets,
                                              const Dictionary& dictionary) {
  std::vector<int32_t> ids;
  for (const std::string& target : targets.words) {
    const auto id = ParseId(target);
    // One target that is no number turns the whole list into a phrase: "12" and "abc" are looked
    // up together as "12 abc", and the ids gathered so far are dropped.
    if (!id) return std::nullopt;
    if (!dictionary.IsRecord(*id)) {
      throw InputError("no record " + target + ": the dictionary holds records 1 to " +
                       std::to_string(dictionary.record_count()));
    }
    ids.push_back(static_cast<int32_t>(*id));
  }
  return ids;
}

Query TargetQuery(const Targets& targets) {
  std::string input;
  // Words that arrive as separate arguments are joined with single spaces, so "take" and "off"
  // become the phrase "take off".
  for (const std::string& word : targets.words) input += (input.empty() ? "" : " ") + word;
  return MakeQuery(input, targets.language, targets.convert);
}

}  // namespace

namespace {

// The ids given, or the records of the word that records_of finds.
TargetRecords StartFrom(const Dictionary& dictionary, const Targets& targets,
                        std::vector<int32_t> (*records_of)(const std::string&, bool)) {
  TargetRecords start;
  // An empty list of targets also counts as given ids and yields no records. In this branch query
  // stays unset, which is how ShowJson and DittoJson know to leave out the query's fields.
  if (auto given = TargetIds(targets, dictionary)) {
    start.ids = *given;
  } else {
    start.query = TargetQuery(targets);
    start.ids = records_of(start.query->gbk, start.query->english);
  }
  return start;
}

}  // namespace

TargetRecords ShowTargets(const Dictionary& dictionary, const Targets& targets) {
  return StartFrom(dictionary, targets, EveryRecordOf);
}

TargetRecords DittoTargets(const Dictionary& dictionary, const Targets& targets) {
  return StartFrom(dictionary, targets, FindWord);
}

Json ShowJson(const TargetRecords& targets, const std::vector<Record>& records) {
  Json document = {{"command", "show"}};
  if (targets.query) AddQueryJson(document, *targets.query);
  document["count"] = records.size();
  document["records"] = RecordsJson(records);
  return document;
}

std::vector<ResultGroup> RepeatGroups(const Dictionary& dictionary, const std::vector<int32_t>& ids,
                                      bool english) {
  // One buffer serves all ids, so each pass must read its records before the next lookup
  // overwrites them. The library call is given no capacity; the size here has to cover the most
  // ids it can write.
  std::vector<int32_t> found(VELTRA_DITTO_WORD_IDS);
  std::vector<ResultGroup> groups;
  for (int32_t id : ids) {
    const int32_t count = LibraryCall(
        [&] { return VGetUnDittoWord(id, english ? VELTRA_ENGLISH : 0, found.data()); });
    // A lookup without hits still adds a group, so the groups stay in step with ids, one for one
    // and in the same order.
    groups.push_back({dictionary.Read(id),
                      ReadRecords(dictionary, found.data(), std::max(count, 0)), "", false});
  }
  return groups;
}

std::vector<ResultGroup> SameDefGroups(const Dictionary& dictionary,
                                       const std::vector<int32_t>& ids, const std::string& sememe) {
  // The elements start uninitialized; only the first count of them, written by the library, are
  // read.
  const auto found = std::make_unique_for_overwrite<int32_t[]>(VELTRA_DITTO_IDS);
  std::vector<ResultGroup> groups;
  for (int32_t id : ids) {
    ResultGroup group{dictionary.Read(id), {}, sememe, false};
    // A sememe passed in labels all the groups, otherwise each record supplies its own from its
    // DEF. If that gives nothing, the lookup is skipped and the group is kept with an empty label
    // and no records.
    if (group.label.empty()) group.label = FirstPlainSememe(group.source.def);
    if (!group.label.empty()) {
      const std::string gbk = ToGbk(group.label, "the sememe");
      const int32_t count =
          LibraryCall([&] { return VGetUnDittoDEF(id, gbk.c_str(), found.get()); });
      group.records = ReadRecords(dictionary, found.get(), std::max(count, 0));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

bool HasOther(const ResultGroup& group) {
  // For source 5, the records {5} give false and {5, 9} give true; an empty group gives false.
  return std::any_of(group.records.begin(), group.records.end(),
                     [&](const Record& record) { return record.id != group.source.id; });
}

Json DittoJson(const char* command, const TargetRecords& targets,
               const std::vector<ResultGroup>& groups) {
  Json document = {{"command", command}};
  if (targets.query) AddQueryJson(document, *targets.query);
  document["groups"] = GroupsJson(groups);
  return document;
}

}  // namespace veltra_host
