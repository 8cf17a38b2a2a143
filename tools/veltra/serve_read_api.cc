// serve_read_api.cc: the endpoints that read: searches, records and their relations, counts,
// the DEF checker and the export.
#include "def_check.h"
#include "errors.h"
#include "relations.h"
#include "searches.h"
#include "serve_api.h"
#include "statistics.h"
#include "text.h"

namespace veltra_host {

namespace {

// The word of a request (q), as the library is asked for it.
Query QueryParam(const ApiRequest& request) {
  // Throws ApiError when q is absent or empty, so callers build the query before they take the
  // lock.
  return MakeQuery(TextParam(request, "q", kMaxWordCharacters, true), LanguageParam(request),
                   ConvertParam(request));
}

// The caller must already hold a lock, since the staged units are read here. It is not taken here
// because a thread may not lock a shared_mutex it already holds.
ApiResponse Read(ServedDictionary& served, Json document) {
  MarkStaged(document, served.staged());
  return {200, std::move(document)};
}

ApiResponse Grouped(ServedDictionary& served, const ApiRequest& request, const char* command,
                    const std::string& relation, GroupedSearch search, int32_t mode) {
  const Query query = QueryParam(request);
  // Held until the reply is built, so that the groups found and the staged marks put on them
  // belong to the same state of the dictionary.
  auto lock = served.Reading();
  const GroupedResult result = RunGrouped(served.dictionary(), query, search, mode);
  return Read(served, GroupedJson(command, relation, query, result));
}

// The command name serves twice: it selects the search mode and names the command in the reply.
ApiResponse DefSearchOf(ServedDictionary& served, const ApiRequest& request, const char* command) {
  return Grouped(served, request, command, "", VSearchDEF, DefSearchMode(command));
}

// The groups of a grouped search of the record's word that come from the record's DEF.
Json GroupsOfRecord(const Dictionary& dictionary, const Query& query, const Record& record,
                    GroupedSearch search, int32_t mode) {
  // The search goes by word, so it also returns groups that come from other records of the same
  // word. Those whose source differs in DEF or word are dropped. The comparison is not by id, so a
  // second record with the same word and DEF keeps its groups here as well.
  GroupedResult result = RunGrouped(dictionary, query, search, mode);
  std::erase_if(result.groups, [&](const ResultGroup& group) {
    return group.source.def != record.def || group.source.wc != record.wc;
  });
  return GroupsJson(result.groups);
}

// The single q becomes a list of one target. Braces evaluate from left to right, so a missing q is
// reported before a bad language or convert.
Targets TargetsParam(const ApiRequest& request) {
  return {{TextParam(request, "q", kMaxWordCharacters, true)},
          LanguageParam(request),
          ConvertParam(request)};
}

}  // namespace

ApiResponse InfoEndpoint(ServedDictionary& served, const ApiRequest& request) {
  // Needed for the size of the staged list, which another thread may be changing. The reply holds
  // no records, so it skips Read and its marks.
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  return {200,
          {{"command", "info"},
           {"dictionary", dictionary.folder().string()},
           {"records", dictionary.record_count()},
           {"allow_edit", request.edits_allowed},
           {"staged", served.staged().size()},
           {"limits",
            {{"word_characters", kMaxWordCharacters},
             {"def_characters", kMaxDefCharacters},
             {"units", kMaxUnitsPerRequest},
             {"body_bytes", kMaxBodyBytes}}}}};
}

// The search always runs in full and is cut to the page afterwards, so a small limit shortens the
// reply, not the search.
ApiResponse SearchEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const std::string mode = TextParam(request, "mode", 16, false);
  const std::string q = TextParam(request, "q", kMaxWordCharacters, true);
  const int offset = NumberParam(request, "offset", 0, VELTRA_MAX_HITS, 0);
  const int limit = NumberParam(request, "limit", 1, VELTRA_MAX_HITS, VELTRA_MAX_HITS);
  auto lock = served.Reading();
  SearchResult result = RunSearch(served.dictionary(), q, mode.empty() ? "exact" : mode,
                                  LanguageParam(request), ConvertParam(request), &served.trees());
  const size_t count = result.records.size();
  // Both ends are clamped to the hits. With 25 hits, offset 20 and limit 10 give from 20 and to
  // 25, a page of five; offset 40 gives 25 and 25, an empty page.
  const size_t from = std::min<size_t>(offset, count);
  const size_t to = std::min<size_t>(from + limit, count);
  // Cut before SearchJson, so that only the records of the page are turned into JSON.
  result.records = std::vector<Record>(result.records.begin() + from, result.records.begin() + to);
  Json document = SearchJson(result);
  // count stays the number of hits; records holds the page from offset on.
  document["count"] = count;
  // The clamped start, not the one asked for: offset 40 over 25 hits is answered as 25.
  document["offset"] = from;
  return Read(served, std::move(document));
}

ApiResponse ShowEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const Targets targets = TargetsParam(request);
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  // The ids found here are read back on the next line under the same lock; a commit in between
  // could make them stand for other records.
  const TargetRecords start = ShowTargets(dictionary, targets);
  return Read(served, ShowJson(start, ReadRecords(dictionary, start.ids.data(), start.ids.size())));
}

ApiResponse RecordEndpoint(ServedDictionary& served, const ApiRequest& request) {
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  const int32_t id = RecordParam(request, dictionary);
  // The record is named by its id in the path, so there is no target to describe and the first
  // argument stays empty.
  return Read(served, ShowJson({}, {dictionary.Read(id)}));
}

// Puts the searches of kDefSearches at the top level of the document, each under its own name, and
// those of kRelations under "related". Every one of them is a full grouped search of the record's
// word, filtered by GroupsOfRecord.
ApiResponse RelationsEndpoint(ServedDictionary& served, const ApiRequest& request) {
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  const int32_t id = RecordParam(request, dictionary);
  const Record record = dictionary.Read(id);
  Json document = {{"command", "relations"}, {"record", RecordJson(record)}};
  // Made an object at once, so that a record without a word is answered with {} here and not with
  // null.
  Json related = Json::object();
  // A record without a word has nothing to search for: the keys of kDefSearches are then left out
  // of the document, while "related", "repeats" and "same_def" are still there.
  if (!record.wc.empty()) {
    // The record's own word, as stored: nothing to convert.
    const Query query = MakeQuery(record.wc, Language::kChinese, false);
    for (const DefSearch& search : kDefSearches) {
      document[search.name] = GroupsOfRecord(dictionary, query, record, VSearchDEF, search.mode);
    }
    for (const Relation& relation : kRelations) {
      related[relation.name] =
          GroupsOfRecord(dictionary, query, record, VSearchRelative, relation.mode);
    }
  }
  document["related"] = related;
  document["repeats"] = GroupsJson(RepeatGroups(dictionary, {id}, false));
  document["same_def"] = GroupsJson(SameDefGroups(dictionary, {id}, ""));
  return Read(served, std::move(document));
}

ApiResponse SynonymsEndpoint(ServedDictionary& served, const ApiRequest& request) {
  return DefSearchOf(served, request, "synonyms");
}

ApiResponse AntonymsEndpoint(ServedDictionary& served, const ApiRequest& request) {
  return DefSearchOf(served, request, "antonyms");
}

ApiResponse ConverseEndpoint(ServedDictionary& served, const ApiRequest& request) {
  return DefSearchOf(served, request, "converse");
}

ApiResponse RelatedEndpoint(ServedDictionary& served, const ApiRequest& request) {
  // Read before Grouped looks at q, so a request that lacks both is told about relation first.
  const std::string relation = TextParam(request, "relation", 16, true);
  const int32_t mode = RelationMode(relation);
  // Zero stands for a name RelationMode does not know. The refusal lists the names from
  // kRelations, so it stays in step with the table.
  if (mode == 0) {
    std::string names;
    for (const Relation& known : kRelations)
      names += (names.empty() ? "" : ", ") + std::string(known.name);
    throw ApiError(400, "relation must be one of " + names + ", not \"" + relation + "\"");
  }
  return Grouped(served, request, "related", relation, VSearchRelative, mode);
}

ApiResponse RepeatsEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const Targets targets = TargetsParam(request);
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  const TargetRecords start = DittoTargets(dictionary, targets);
  // English counts when the request asks for it or when the resolved query turned out to be
  // English, as can happen with language auto. The query is optional and is tested before it is
  // read.
  const bool english =
      targets.language == Language::kEnglish || (start.query && start.query->english);
  return Read(served, DittoJson("repeats", start, RepeatGroups(dictionary, start.ids, english)));
}

ApiResponse SameDefEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const Targets targets = TargetsParam(request);
  const std::string sememe = TextParam(request, "sememe", kMaxWordCharacters, false);
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  const TargetRecords start = DittoTargets(dictionary, targets);
  // The sememe is resolved against the trees only when one is given; otherwise an empty string is
  // passed on, as RelationsEndpoint does.
  const std::string given = sememe.empty() ? "" : ResolveSememe(sememe, served.trees());
  return Read(served, DittoJson("same-def", start, SameDefGroups(dictionary, start.ids, given)));
}

ApiResponse StatsEndpoint(ServedDictionary& served, const ApiRequest&) {
  auto lock = served.Reading();
  const Dictionary& dictionary = served.dictionary();
  // Returned directly rather than through Read, so no staged marks are looked for.
  return {200, StatsJson(dictionary, Statistics(dictionary))};
}

ApiResponse VerifyEndpoint(ServedDictionary&, const ApiRequest& request) {
  const std::string def = TextParam(request, "def", kMaxDefCharacters, true);
  // The checker gets the GBK form, while the reply is built with the text as it was sent. A DEF
  // with an error is still answered with 200, and the finding is in the document.
  const std::string gbk = ToGbk(def, "the DEF");
  // One call that reads nothing the edits change: no lock.
  return {200, VerifyJson(def, FindDefError(gbk))};
}

ApiResponse ExportEndpoint(ServedDictionary& served, const ApiRequest&) {
  // The export writes its file in a scratch folder it changes into: the current directory is
  // the process's, which loading and committing change too. Its ids are places in the file, which
  // staged edits do not mark.
  auto lock = served.Changing();
  return {200, ExportJson(served.dictionary(), ExportRecords())};
}

}  // namespace veltra_host
