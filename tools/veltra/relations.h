// relations.h: the grouped searches (synonyms, antonyms, converse, related), run the same way
// for the terminal and for the web server, and their JSON documents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "groups.h"
#include "query.h"

namespace veltra_host {

// The three DEF searches, by command name.
struct DefSearch {
  const char* name;
  const char* help;
  int32_t mode;
};
inline constexpr DefSearch kDefSearches[] = {
    {"synonyms", "Words with the same DEF as the word, sharing its word in the other language",
     VELTRA_DEF_SAME},
    {"antonyms", "Words with the opposite attribute value (through the value pairs)",
     VELTRA_DEF_OPPOSITE_VALUE},
    {"converse", "Words with the counterpart head sememe (through the head pairs)",
     VELTRA_DEF_COUNTERPART_HEAD},
};

// The seven relations of related, by name.
struct Relation {
  const char* name;
  int32_t mode;
};
inline constexpr Relation kRelations[] = {
    {"parts", VELTRA_REL_PARTS},         {"attributes", VELTRA_REL_ATTRIBUTES},
    {"materials", VELTRA_REL_MATERIALS}, {"agents", VELTRA_REL_AGENTS},
    {"tools", VELTRA_REL_TOOLS},         {"places", VELTRA_REL_PLACES},
    {"times", VELTRA_REL_TIMES},
};

// The mode of a DEF search or a relation by its name, or 0.
int32_t DefSearchMode(const std::string& name);
int32_t RelationMode(const std::string& name);

using GroupedSearch = int32_t (*)(const char*, HitGroup*, int32_t);

struct GroupedResult {
  std::vector<ResultGroup> groups;
  // A group holds a record of another word than the one searched (a word is its own synonym).
  bool found = false;
};

// One VSearchDEF or VSearchRelative call for the query, its groups read.
GroupedResult RunGrouped(const Dictionary& dictionary, const Query& query, GroupedSearch search,
                         int32_t mode);
// command, the query's fields, relation (when not empty), groups.
Json GroupedJson(const char* command, const std::string& relation, const Query& query,
                 const GroupedResult& result);

}  // namespace veltra_host
