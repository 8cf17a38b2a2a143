// relations.cc: running the grouped searches and building their documents.
#include "relations.h"

#include <algorithm>
#include <memory>

namespace veltra_host {

// Names must match exactly, case included; an unknown one gives 0.
int32_t DefSearchMode(const std::string& name) {
  for (const DefSearch& search : kDefSearches) {
    if (name == search.name) return search.mode;
  }
  return 0;
}

int32_t RelationMode(const std::string& name) {
  for (const Relation& relation : kRelations) {
    if (name == relation.name) return relation.mode;
  }
  return 0;
}

GroupedResult RunGrouped(const Dictionary& dictionary, const Query& query, GroupedSearch search,
                         int32_t mode) {
  // The library writes only the groups it counts: a buffer of several megabytes need not be
  // cleared first.
  const int32_t capacity =
      search == &VSearchRelative ? VELTRA_MAX_RELATIVE_GROUPS : VELTRA_MAX_GROUPS;
  // The elements start out indeterminate, so nothing past the count the library returns may be
  // read. The capacity follows the function called, as VSearchRelative has a limit of its own.
  const auto buffer = std::make_unique_for_overwrite<HitGroup[]>(capacity);
  // The language bit is added here, so callers pass the bare mode.
  const int32_t count = LibraryCall(
      [&] { return search(query.gbk.c_str(), buffer.get(), mode | LanguageBit(query)); });
  GroupedResult result;
  // The count is held between 0 and capacity: -1 reads no groups, and a count above the buffer's
  // size reads only what fits.
  result.groups = ReadGroups(dictionary, buffer.get(), std::min(std::max(count, 0), capacity));
  for (const ResultGroup& group : result.groups) {
    for (const Record& record : group.records) {
      // Compares with the converted text, in the field of the query's language. For a traditional
      // word searched as simplified, the simplified record is therefore the word itself and does
      // not count as found.
      result.found = result.found || (query.english ? record.we : record.wc) != query.text;
    }
  }
  return result;
}

Json GroupedJson(const char* command, const std::string& relation, const Query& query,
                 const GroupedResult& result) {
  Json document = {{"command", command}};
  AddQueryJson(document, query);
  // The DEF searches pass an empty relation, and their documents leave the field out.
  if (!relation.empty()) document["relation"] = relation;
  document["groups"] = GroupsJson(result.groups);
  return document;
}

}  // namespace veltra_host
