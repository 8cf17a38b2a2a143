// search_indexes.h: building the sememe-role, character and English word-key indexes.
//
// Each index is a start table of prefix sums and a flat postings array of record ids, both as
// the little-endian bytes of their image sections (files/index_image_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pages.h"
#include "records/record_set.h"

namespace veltra {

// Pages of their own (platform/pages.h): a commit lets them go once they are in the image.
struct SearchIndexes {
  PageBytes sememe_role_starts, sememe_role_postings;
  PageBytes char_starts, char_postings;
  // The caller's 27500 entries (110000 bytes): entries 0 to 27483 are built, the rest kept.
  PageBytes word_key_starts;
  PageBytes word_key_postings;
};

// The sememe-role cell an item of a DEF is posted under, or -1 for an item that is in no run:
// the placeholder "<>", indexes outside the name tables, and the last cell, which has no end
// entry in its start table.
inline int IndexedPair(uint16_t sememe, uint8_t role) {
  if (sememe >= kSememeCount || role >= kRoleCount) return -1;
  const int pair = sememe * kRoleCount + role;
  return pair == kPairCount - 1 ? -1 : pair;
}

// Builds the three indexes over records, which hold no marks and are walked in storage order.
// Returns null, or the library's message (engine/messages.h) for a limit of the format the
// records break: one sememe-role pair or one character holding more than 65535 postings, or two
// runs that would overlap. The indexes are then incomplete and must not be used. With
// side_by_side, the three are built on threads of their own (engine/parallel.h), each holding
// its own working memory at once; bytes is the size of the record area.
const char* BuildSearchIndexes(const RecordSet& records, SearchIndexes* indexes,
                               bool side_by_side = false, size_t bytes = 0);

}  // namespace veltra
