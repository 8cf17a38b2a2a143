// search_indexes.cc: building the sememe-role, character and English word-key indexes.
//
// Each index is a start table of prefix sums and a flat postings array of record ids. A
// counting pass over the records fills the start table; a filling pass allocates the postings
// at their exact length and drops each id into the next free slot of its run (for characters
// and word keys, from the keys the counting pass kept). Records are walked in id order, so
// every run comes out ascending without sorting.
#include "search/search_indexes.h"

#include <cstddef>
#include <vector>

#include "engine/messages.h"
#include "engine/parallel.h"
#include "records/record_cursor.h"
#include "search/word_keys.h"

namespace veltra {
namespace {

// Postings one sememe-role pair or one character may hold: their counters are 16-bit in the
// stored format's design.
constexpr uint32_t kMaxPostingsPerKey = 65535;
// The last pair and the codes from kCharCodeCount - 1 on have no end entry in their start
// tables, so they get no run.
constexpr int kLastPair = kPairCount - 1;
constexpr int kLastCharCode = kCharCodeCount - 1;
constexpr int kWordKeyCount = kWordKeyLast + 1;  // counters 0 to 27483

// Visits every record in storage order. The cursor is not moved past the last record, which
// may end its buffer; a refused move (a record with a negative NO, which the caller must not
// give here) ends the walk the same way in both passes, so counting and filling still agree.
template <typename Visit>
void ForEachRecord(const RecordSet& records, Visit visit) {
  if (records.count <= 0) return;
  RecordCursor cursor(records.area, NameTables{});
  if (!cursor.Rewind()) return;
  for (int32_t visited = 1;; ++visited) {
    visit(cursor);
    if (visited >= records.count || !cursor.MoveNext()) return;
  }
}

// Calls f(pair) for every indexed item of the cursor's record's DEF, in stored order. Items
// are bounded by the record's length; placeholders and indexes outside the name tables have
// no pair.
template <typename F>
void ForEachPair(const RecordCursor& cursor, F f) {
  const uint8_t* def = cursor.GetEncodedDef();
  const std::ptrdiff_t def_offset = def - cursor.record();
  const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(cursor.length()) - def_offset - 1;
  int items = def[0] & 0x0F;
  if (room < 4 * items) items = room > 0 ? static_cast<int>(room / 4) : 0;
  for (int k = 0; k < items; ++k) {
    const uint8_t* item = def + 1 + 4 * k;
    const int pair = IndexedPair(LoadLe16(item + 2), item[0]);
    if (pair >= 0) f(pair);
  }
}

// Calls f(code) once for each distinct character of text (a W_C). seen[code] holds the stamp
// of the last record that met code. A lead byte right before the NUL is a character by
// itself, so the scan never reads past the NUL.
template <typename F>
void ForEachDistinctChar(const char* text, std::vector<int32_t>& seen, int32_t stamp, F f) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0) {
    int code = p[0];
    if (p[0] >= 0x80 && p[1] != 0) {
      code = p[0] + 256 * p[1];
      p += 2;
    } else {
      p += 1;
    }
    if (code >= kLastCharCode || seen[code] == stamp) continue;
    seen[code] = stamp;
    f(code);
  }
}

// Calls f(key) once for each distinct key among the words of text (a W_E).
template <typename F>
void ForEachDistinctWordKey(const char* text, F f) {
  WordList words;
  const int count = DropRepeatedKeys(&words, SplitWords(text, &words));
  for (int i = 0; i < count; ++i) f(WordKey(words.words[i]));
}

// A zeroed postings array of total ids in bytes.
Int32Array NewPostings(PageBytes* bytes, int32_t total) {
  bytes->assign(4 * static_cast<size_t>(total), 0);
  return Int32Array(bytes->data());
}

// Stores id in the next free slot of the run [start, end). False when the runs overlap: the
// slot lies outside the run or is taken.
bool Post(Int32Array postings, int32_t start, int32_t end, uint32_t& filled, int32_t id) {
  const int64_t slot = static_cast<int64_t>(start) + filled;
  ++filled;
  if (slot >= end || postings[static_cast<size_t>(slot)] != 0) return false;
  postings.Set(static_cast<size_t>(slot), id);
  return true;
}

// A key met in a record, kept from the counting pass so that the filling pass need not split
// the texts again.
struct Posting {
  int32_t key, id;
};
using PostingList = std::vector<Posting, PageAllocator<Posting>>;  // given back when done

// Posts every id under its key, in the order met. False when the runs overlap.
bool PostAll(const PostingList& met, const std::vector<int32_t>& starts, Int32Array postings) {
  std::vector<uint32_t> filled(starts.size(), 0);
  bool posted = true;
  for (const Posting& p : met) {
    const auto k = static_cast<size_t>(p.key);
    posted = Post(postings, starts[k], starts[k + 1], filled[k], p.id) && posted;
  }
  return posted;
}

// starts[0] = 0 and starts[k] = starts[k - 1] + counts[k - 1] for k up to last.
template <typename Store>
void PrefixSums(const std::vector<uint32_t>& counts, int last, Store store) {
  int32_t sum = 0;
  store(0, 0);
  for (int k = 1; k <= last; ++k) {
    sum += static_cast<int32_t>(counts[k - 1]);
    store(k, sum);
  }
}

// A start table of entries 0 to last, as native integers while the postings are filled.
std::vector<int32_t> StartsOf(const std::vector<uint32_t>& counts, int last) {
  std::vector<int32_t> starts(static_cast<size_t>(last) + 1);
  PrefixSums(counts, last, [&](int k, int32_t v) { starts[static_cast<size_t>(k)] = v; });
  return starts;
}

void StoreStarts(const std::vector<int32_t>& starts, PageBytes* bytes) {
  bytes->assign(4 * starts.size(), 0);
  Int32Array out(bytes->data());
  for (size_t k = 0; k < starts.size(); ++k) out.Set(k, starts[k]);
}

// Each builder returns null, or the library's message for the limit the records break.
const char* BuildSememeRoleIndex(const RecordSet& records, SearchIndexes* out) {
  std::vector<uint32_t> counts(kPairCount, 0);
  bool too_many = false;
  ForEachRecord(records, [&](const RecordCursor& cursor) {
    ForEachPair(cursor, [&](int pair) {
      too_many = too_many || counts[pair] == kMaxPostingsPerKey;
      ++counts[pair];
    });
  });
  if (too_many) return kMsgTooManyPostings;
  const std::vector<int32_t> starts = StartsOf(counts, kLastPair);
  const Int32Array postings = NewPostings(&out->sememe_role_postings, starts[kLastPair]);
  std::vector<uint32_t> filled(kPairCount, 0);
  bool posted = true;
  ForEachRecord(records, [&](const RecordCursor& cursor) {
    ForEachPair(cursor, [&](int pair) {
      posted =
          Post(postings, starts[pair], starts[pair + 1], filled[pair], cursor.GetNo()) && posted;
    });
  });
  StoreStarts(starts, &out->sememe_role_starts);
  return posted ? nullptr : kMsgIndexOverlap;
}

const char* BuildCharIndex(const RecordSet& records, SearchIndexes* out) {
  std::vector<uint32_t> counts(kCharCodeCount, 0);
  std::vector<int32_t> seen(kCharCodeCount, 0);
  int32_t stamp = 0;
  char wc[kFieldBufferSize];
  bool too_many = false;
  PostingList posted_in_order;
  posted_in_order.reserve(4 * static_cast<size_t>(records.count));
  ForEachRecord(records, [&](const RecordCursor& cursor) {
    const int32_t id = cursor.GetNo();
    ForEachDistinctChar(cursor.GetField(Field::kWC, wc), seen, ++stamp, [&](int code) {
      too_many = too_many || counts[code] == kMaxPostingsPerKey;
      ++counts[code];
      posted_in_order.push_back({code, id});
    });
  });
  if (too_many) return kMsgTooManyPostings;
  const std::vector<int32_t> starts = StartsOf(counts, kLastCharCode);
  const Int32Array postings = NewPostings(&out->char_postings, starts[kLastCharCode]);
  const bool posted = PostAll(posted_in_order, starts, postings);
  StoreStarts(starts, &out->char_starts);
  return posted ? nullptr : kMsgIndexOverlap;
}

// The word-key counters are 32-bit, so a key of 65536 or more postings still gets its run.
const char* BuildWordKeyIndex(const RecordSet& records, SearchIndexes* out) {
  std::vector<uint32_t> counts(kWordKeyCount, 0);
  char we[kFieldBufferSize];
  PostingList posted_in_order;
  posted_in_order.reserve(2 * static_cast<size_t>(records.count));
  ForEachRecord(records, [&](const RecordCursor& cursor) {
    const int32_t id = cursor.GetNo();
    ForEachDistinctWordKey(cursor.GetField(Field::kWE, we), [&](int key) {
      ++counts[key];
      posted_in_order.push_back({key, id});
    });
  });
  const std::vector<int32_t> starts = StartsOf(counts, kWordKeyLast);
  // Only the entries in use are written; the caller's entries after them stay as they are.
  Int32Array stored(out->word_key_starts.data());
  for (size_t k = 0; k < starts.size(); ++k) stored.Set(k, starts[k]);
  const Int32Array postings = NewPostings(&out->word_key_postings, starts[kWordKeyLast]);
  return PostAll(posted_in_order, starts, postings) ? nullptr : kMsgIndexOverlap;
}

}  // namespace

const char* BuildSearchIndexes(const RecordSet& records, SearchIndexes* indexes, bool side_by_side,
                               size_t bytes) {
  if (indexes->word_key_starts.size() < 4 * static_cast<size_t>(kWordKeyStartsSize)) {
    indexes->word_key_starts.resize(4 * static_cast<size_t>(kWordKeyStartsSize), 0);
  }
  // Each writes only its own tables; the first problem, in this order, is the one reported.
  using Build = const char* (*)(const RecordSet&, SearchIndexes*);
  static constexpr Build kBuilds[3] = {BuildSememeRoleIndex, BuildCharIndex, BuildWordKeyIndex};
  const char* problems[3] = {};
  if (side_by_side) {
    ParallelFor(3, bytes, [&](int k) { problems[k] = kBuilds[k](records, indexes); });
  } else {
    for (int k = 0; k < 3 && (k == 0 || problems[k - 1] == nullptr); ++k) {
      problems[k] = kBuilds[k](records, indexes);
    }
  }
  for (const char* problem : problems) {
    if (problem != nullptr) return problem;
  }
  return nullptr;
}

}  // namespace veltra
