// groups.h: results that come in groups, each derived from one record of the searched word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library.h"
#include "output.h"
#include "veltra.h"

namespace veltra_host {

struct ResultGroup {
  Record source;                // the record of the searched word the group comes from
  std::vector<Record> records;  // in the library's order
  std::string label;            // what the group is about (a sememe), or ""
  bool full = false;            // the group reached the library's limit and may be cut
};

// The groups a VSearchDEF or VSearchRelative call wrote, with their records read.
std::vector<ResultGroup> ReadGroups(const Dictionary& dictionary, const HitGroup* groups,
                                    int32_t count);

// Readable: a heading, then each group with its source and its records. JSON: the groups.
void ShowGroups(const Output& out, const std::string& heading,
                const std::vector<ResultGroup>& groups);
Json GroupsJson(const std::vector<ResultGroup>& groups);

// Reads records by id.
std::vector<Record> ReadRecords(const Dictionary& dictionary, const int32_t* ids, int32_t count);

// The record ids of a word, as the exact search gives them (one per word and DEF).
std::vector<int32_t> FindWord(const std::string& gbk, bool english);

// Every record of a word: the exact hits with their repeats (same word and DEF), each once,
// in search order.
std::vector<int32_t> EveryRecordOf(const std::string& gbk, bool english);

}  // namespace veltra_host
