// searches.h: the record searches (search, show, repeats, same-def), run the same way for the
// terminal and for the web server, and their JSON documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "groups.h"
#include "query.h"
#include "trees.h"

namespace veltra_host {

struct SearchMode {
  const char* name;
  int32_t chinese;  // 0: the mode has no Chinese form
  int32_t english;  // 0: no English form
};

inline constexpr SearchMode kSearchModes[] = {
    {"exact", VELTRA_MODE_CHINESE_EXACT, VELTRA_MODE_ENGLISH_EXACT},
    {"prefix", VELTRA_MODE_CHINESE_PREFIX, VELTRA_MODE_ENGLISH_PREFIX},
    {"suffix", VELTRA_MODE_CHINESE_SUFFIX, 0},
    {"contains", VELTRA_MODE_CHINESE_CONTAINS, 0},
    {"word", 0, VELTRA_MODE_ENGLISH_WORD},
    {"sememe", VELTRA_MODE_SEMEME, VELTRA_MODE_SEMEME},
};

struct SearchResult {
  Query query;  // a sememe search: input as typed, text the full sememe name
  bool sememe = false;
  std::string mode;
  std::vector<Record> records;
};

// A search by mode name (one of kSearchModes). Throws InputError for an unknown mode, a mode
// the word's language lacks, a name that is no sememe, or a sememe in too many records.
// trees: where a sememe's short name is resolved (null: read from the library).
SearchResult RunSearch(const Dictionary& dictionary, const std::string& input,
                       const std::string& mode, Language language, bool convert,
                       const Trees* trees = nullptr);
// command, input, query, converted, language, mode, count, records.
Json SearchJson(const SearchResult& result);

// A record id typed as a number.
std::optional<int64_t> ParseId(const std::string& text);

// What show, repeats and same-def start from: record ids when every target is a number, else
// the words of one word or phrase.
struct Targets {
  std::vector<std::string> words;
  Language language = Language::kAuto;
  bool convert = true;
};

struct TargetRecords {
  std::optional<Query> query;  // when the targets are a word
  std::vector<int32_t> ids;
};

// show: the ids given, or every record of the word with its repeats. Throws InputError for an
// id that is no record.
TargetRecords ShowTargets(const Dictionary& dictionary, const Targets& targets);
// repeats and same-def: the ids given, or the exact hits of the word.
TargetRecords DittoTargets(const Dictionary& dictionary, const Targets& targets);
// command "show", the query's fields, count, records.
Json ShowJson(const TargetRecords& targets, const std::vector<Record>& records);

// For each record, the records with the same word (English: W_E) and DEF.
std::vector<ResultGroup> RepeatGroups(const Dictionary& dictionary, const std::vector<int32_t>& ids,
                                      bool english);
// For each record, every record with its DEF text, looked up through sememe ("" : the DEF's
// first sememe without a role). A group whose label stays empty names no such sememe.
std::vector<ResultGroup> SameDefGroups(const Dictionary& dictionary,
                                       const std::vector<int32_t>& ids, const std::string& sememe);
// A ditto lookup lists its own record too: it found something when it lists another.
bool HasOther(const ResultGroup& group);
// command, the query's fields, groups.
Json DittoJson(const char* command, const TargetRecords& targets,
               const std::vector<ResultGroup>& groups);

}  // namespace veltra_host
