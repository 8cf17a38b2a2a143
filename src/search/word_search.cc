// word_search.cc: the word and sememe searches behind VSearchWord.
//
// A word search takes candidates from the character index (Chinese) or the word-key index
// (English), keeps those that match by mode and orders them. The candidates of a longer query
// are the records posted in the run of every character (word key) of the query whose W_C
// (W_E) contains the query; they are found by walking the shortest run and seeking each id in
// the others, all runs being ascending, so a search costs the length of its runs, not of the
// dictionary.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/knowledge_base.h"
#include "search/english_match.h"
#include "search/word_keys.h"

namespace veltra {
namespace {

constexpr int kMaxQueryChars = 255;       // characters of a Chinese query
constexpr size_t kMaxEnglishQuery = 255;  // bytes of an English query

// Positions [begin, end) of an index's postings.
struct Run {
  Int32View postings;
  int32_t begin = 0;
  int32_t end = 0;
  int32_t size() const { return end - begin; }
};

// The run between two start entries, empty when the entries are out of order or run past
// the postings (total entries).
Run MakeRun(Int32View postings, int32_t begin, int32_t end, int32_t total) {
  if (begin < 0 || end < begin || end > total) return Run{};
  return Run{postings, begin, end};
}

bool IsChineseMatchMode(int32_t mode) {
  return mode == VELTRA_MODE_CHINESE_PREFIX || mode == VELTRA_MODE_CHINESE_SUFFIX ||
         mode == VELTRA_MODE_CHINESE_CONTAINS || mode == VELTRA_MODE_CHINESE_EXACT;
}

bool IsEnglishMatchMode(int32_t mode) {
  return mode == VELTRA_MODE_ENGLISH_PREFIX || mode == VELTRA_MODE_ENGLISH_WORD ||
         mode == VELTRA_MODE_ENGLISH_EXACT;
}

// Reads query character by character into codes; false when it has more than
// kMaxQueryChars characters or ends in a lead byte without its second byte (queries beyond
// what the 8-bit counts and the two-byte reading allow find nothing).
bool QueryChars(const char* query, uint16_t* codes, int* count) {
  const auto* p = reinterpret_cast<const uint8_t*>(query);
  int c = 0;
  while (*p != 0) {
    if (c == kMaxQueryChars) return false;
    if (*p >= 0x80) {
      if (p[1] == 0) return false;
      codes[c++] = static_cast<uint16_t>(p[0] | p[1] << 8);
      p += 2;
    } else {
      codes[c++] = *p++;
    }
  }
  *count = c;
  return true;
}

// The first position in [from, run.end) whose id is not below id, found by galloping.
int32_t Seek(const Run& run, int32_t from, int32_t id) {
  if (from >= run.end || run.postings[static_cast<size_t>(from)] >= id) return from;
  int64_t lo = from;  // postings[lo] < id
  int64_t step = 1;
  int64_t hi = lo + 1;
  while (hi < run.end && run.postings[static_cast<size_t>(hi)] < id) {
    lo = hi;
    step *= 2;
    hi = lo + step;
  }
  hi = std::min<int64_t>(hi, run.end);
  ++lo;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (run.postings[static_cast<size_t>(mid)] < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return static_cast<int32_t>(lo);
}

// Calls visit(id) for each record id 1 to last posted in every run, ascending, while visit
// returns true.
template <typename Visit>
void Intersect(Run* runs, int n, int32_t last, Visit visit) {
  std::sort(runs, runs + n, [](const Run& a, const Run& b) { return a.size() < b.size(); });
  if (n == 0 || runs[0].size() == 0) return;
  int32_t at[kMaxQueryChars];
  for (int r = 1; r < n; ++r) at[r] = runs[r].begin;
  int32_t previous = 0;
  for (int32_t i = runs[0].begin; i < runs[0].end; ++i) {
    const int32_t id = runs[0].postings[static_cast<size_t>(i)];
    if (id <= previous || id > last) continue;
    previous = id;
    bool everywhere = true;
    for (int r = 1; r < n && everywhere; ++r) {
      at[r] = Seek(runs[r], at[r], id);
      if (at[r] == runs[r].end) return;
      everywhere = runs[r].postings[static_cast<size_t>(at[r])] == id;
    }
    if (everywhere && !visit(id)) return;
  }
}

// The ids that feed hands to its callback, ascending, whose field contains query, written to
// candidates. Returns their count, or 0 when the kMaxHits-th is found: the search gives up.
template <typename Feed>
int32_t ConfirmCandidates(const KnowledgeBase& kb, Field field, const char* query,
                          int32_t* candidates, Feed feed) {
  int32_t count = 0;
  bool gave_up = false;
  const RecordSet& records = kb.image()->records();
  const std::string_view q(query);
  feed([&](int32_t id) {
    if (RecordText(records.At(id), field).find(q) == std::string_view::npos) return true;
    candidates[count++] = id;
    if (count < kMaxHits) return true;
    gave_up = true;
    return false;
  });
  return gave_up ? 0 : count;
}

// Every record, as a query with no character (word key) of its own has it.
template <typename Visit>
void EveryRecord(int32_t last, Visit visit) {
  for (int32_t id = 1; id <= last; ++id) {
    if (!visit(id)) return;
  }
}

// A single character's or word's run is the candidate list as it stands.
int32_t CopyRun(const Run& run, int32_t* candidates) {
  if (run.size() > kMaxHits) return 0;
  for (int32_t i = 0; i < run.size(); ++i) {
    candidates[i] = run.postings[static_cast<size_t>(run.begin + i)];
  }
  return run.size();
}

bool MatchesByMode(std::string_view text, std::string_view query, int32_t mode) {
  switch (mode) {
    case VELTRA_MODE_CHINESE_PREFIX:
      return text.substr(0, query.size()) == query;
    case VELTRA_MODE_CHINESE_SUFFIX: {
      const size_t at = text.find(query);
      return at != std::string_view::npos && at + query.size() == text.size();
    }
    case VELTRA_MODE_CHINESE_CONTAINS:
      return true;
    case VELTRA_MODE_CHINESE_EXACT:
    case VELTRA_MODE_ENGLISH_EXACT:
      return text == query;
    case VELTRA_MODE_ENGLISH_PREFIX:
    case VELTRA_MODE_ENGLISH_WORD:
      return MatchEnglishPhrase(text, query, mode);
    default:
      return false;
  }
}

// Whether the candidate stage of a query cannot give up at its limit, given the length of
// the shortest run among its characters (word keys): a query of one character (word) takes
// its run as it stands unless it is longer than the limit; the candidates of a longer query
// all stand in its shortest run, so fewer ids there than the limit cannot reach it.
bool CandidatesWithinLimit(bool single, int32_t shortest) {
  return single ? shortest <= kMaxHits : shortest < kMaxHits;
}

// The hits of an exact or prefix Chinese search, taken from the W_C order: the records whose
// W_C equals (begins with) the query are a range of ids, and every one of them is a
// candidate, since it holds the query's characters. The candidate stage matters only for its
// limit. False, with nothing written, when the records are not in that order or the limit
// could be reached: the search then takes its candidates from the index.
bool ChineseRangeHits(const KnowledgeBase& kb, const char* query, int32_t mode, HitList* hits) {
  const Image& image = *kb.image();
  if (!image.aids().wc_ordered()) return false;
  uint16_t codes[kMaxQueryChars];
  int c = 0;
  if (!QueryChars(query, codes, &c) || c == 0) return false;
  for (int i = 0; i < c; ++i) {
    if (codes[i] >= kCharCodeCount - 1) return false;  // no run: the index path finds nothing
  }
  if (image.aids().longest_char_run() >= kMaxHits) {
    const Int32View starts = image.char_starts();
    int32_t shortest = INT32_MAX;
    for (int i = 0; i < c; ++i) {
      shortest = std::min(shortest, starts[codes[i] + 1u] - starts[codes[i]]);
    }
    if (!CandidatesWithinLimit(c == 1, shortest)) return false;
  }
  const std::string_view text(query);
  const bool prefix = mode == VELTRA_MODE_CHINESE_PREFIX;
  int32_t written = 0;
  const uint8_t* record = nullptr;
  // The records of one W_C, or of one prefix, follow each other in the record area.
  for (int32_t id = image.aids().ChineseLowerBound(text, &record); id <= image.record_count();
       ++id, record += record[0]) {
    const std::string_view wc = RecordText(record, Field::kWC);
    if (prefix ? wc.substr(0, text.size()) != text : wc != text) break;
    if (kb.IsCurrentRecord(record)) hits->ids[written++] = id;
  }
  hits->count = written;
  return true;
}

// Splits the query once per search: splitting reports an over-long word on standard output.
EnglishQuery SplitEnglishQuery(const char* query) {
  EnglishQuery q;
  uint16_t codes[kMaxQueryChars];
  int c = 0;
  if (std::strlen(query) > kMaxEnglishQuery || !QueryChars(query, codes, &c)) return q;
  q.readable = true;
  q.count = DropRepeatedKeys(&q.words, SplitWords(query, &q.words));
  return q;
}

// The same for exact and prefix English searches, from the English order: the records whose
// W_E equals the query, and for a prefix those whose W_E begins with the query and a
// separator, all hold the query's words. The hits come out in ascending id order.
bool EnglishRangeHits(const KnowledgeBase& kb, const char* query, const EnglishQuery& q,
                      int32_t mode, HitList* hits) {
  if (!q.readable || q.count == 0) return false;
  const Image& image = *kb.image();
  const std::vector<int>& long_keys = image.aids().long_word_keys();
  // The run of a key that is not among the long ones holds fewer than kMaxHits ids.
  int32_t shortest = INT32_MAX;
  for (int i = 0; i < q.count; ++i) {
    const int key = WordKey(q.words.words[i]);
    int32_t run = kMaxHits - 1;
    if (std::binary_search(long_keys.begin(), long_keys.end(), key)) {
      const Int32View starts = image.word_key_starts();
      run = starts[static_cast<size_t>(key) + 1] - starts[static_cast<size_t>(key)];
    }
    shortest = std::min(shortest, run);
  }
  if (!CandidatesWithinLimit(q.count == 1, shortest)) return false;
  const SearchAids& aids = image.aids();
  const std::string_view text(query);
  const bool prefix = mode == VELTRA_MODE_ENGLISH_PREFIX;
  const int32_t positions = image.record_count();
  int32_t written = 0;
  // The W_E equal to the query, then those that continue it: a separator among them is a
  // match. Separators sort below every other byte but NUL and the controls, so the matches
  // stand at the front of the W_E that begin with the query.
  for (int32_t p = aids.EnglishLowerBound(text); p < positions; ++p) {
    const uint8_t* record = aids.EnglishRecord(p);
    const std::string_view we = RecordText(record, Field::kWE);
    if (we.substr(0, text.size()) != text) break;
    if (we.size() > text.size()) {
      const auto next = static_cast<uint8_t>(we[text.size()]);
      if (!prefix || next > ',') break;
      if (!IsWordSeparator(next)) continue;
    }
    if (kb.IsCurrentRecord(record)) hits->ids[written++] = LoadLe32(record + 1);
  }
  std::sort(hits->ids, hits->ids + written);
  hits->count = written;
  return true;
}

}  // namespace

int32_t KnowledgeBase::SearchWord(const char* query, HitList* hits, int32_t mode) const {
  if ((mode & ~VELTRA_ENGLISH) == VELTRA_MODE_SEMEME) return SearchSememe(query, hits);
  if ((mode & VELTRA_ENGLISH) != 0) return SearchEnglish(query, hits, mode);
  return SearchChinese(query, hits, mode);
}

int32_t KnowledgeBase::SearchChinese(const char* query, HitList* hits, int32_t mode) const {
  hits->record_area = image_->record_area();
  const bool ranged = (mode == VELTRA_MODE_CHINESE_EXACT || mode == VELTRA_MODE_CHINESE_PREFIX) &&
                      ChineseRangeHits(*this, query, mode, hits);
  if (!ranged) {
    const int32_t n = IsChineseMatchMode(mode) ? ChineseCandidates(query, hits, hits->ids) : 0;
    FilterByMode(query, hits, hits->ids, n, mode);
  }
  if (hits->count > 0) OrderHitListByChinese(hits);
  return hits->count;
}

int32_t KnowledgeBase::SearchEnglish(const char* query, HitList* hits, int32_t mode) const {
  hits->record_area = image_->record_area();
  const bool known = IsEnglishMatchMode(mode);
  const EnglishQuery q = known ? SplitEnglishQuery(query) : EnglishQuery();
  const bool ranged = (mode == VELTRA_MODE_ENGLISH_EXACT || mode == VELTRA_MODE_ENGLISH_PREFIX) &&
                      EnglishRangeHits(*this, query, q, mode, hits);
  if (!ranged) {
    const int32_t n = known ? EnglishCandidates(query, q, hits->ids) : 0;
    FilterByMode(query, hits, hits->ids, n, mode);
  }
  if (hits->count > 0) OrderHitListByEnglish(hits);
  return hits->count;
}

int32_t KnowledgeBase::ChineseCandidates(const char* query, HitList* hits,
                                         int32_t* candidates) const {
  hits->record_area = image_->record_area();
  uint16_t codes[kMaxQueryChars];
  int c = 0;
  if (!QueryChars(query, codes, &c)) return 0;
  const Int32View starts = image_->char_starts();
  const int32_t total = starts[kCharCodeCount - 1];
  const int32_t record_count = GetRecordCount();
  auto run_of = [&](uint16_t code) {
    // Code 65534 and above has no end entry, and no record is posted there.
    if (code >= kCharCodeCount - 1) return Run{};
    return MakeRun(image_->char_postings(), starts[code], starts[code + 1u], total);
  };
  if (c == 1) return CopyRun(run_of(codes[0]), candidates);
  if (c == 0) {
    return ConfirmCandidates(*this, Field::kWC, query, candidates,
                             [&](auto visit) { EveryRecord(record_count, visit); });
  }
  Run runs[kMaxQueryChars];
  int n = 0;
  for (int i = 0; i < c; ++i) {
    // A repeated character asks nothing more of the record than its first occurrence.
    if (std::find(codes, codes + i, codes[i]) == codes + i) runs[n++] = run_of(codes[i]);
  }
  return ConfirmCandidates(*this, Field::kWC, query, candidates,
                           [&](auto visit) { Intersect(runs, n, record_count, visit); });
}

int32_t KnowledgeBase::EnglishCandidates(const char* query, HitList* hits,
                                         int32_t* candidates) const {
  hits->record_area = image_->record_area();
  return EnglishCandidates(query, SplitEnglishQuery(query), candidates);
}

int32_t KnowledgeBase::EnglishCandidates(const char* query, const EnglishQuery& q,
                                         int32_t* candidates) const {
  if (!q.readable) return 0;
  const int w = q.count;
  const Int32View starts = image_->word_key_starts();
  const int32_t total = starts[kWordKeyLast];
  const int32_t record_count = GetRecordCount();
  auto run_of = [&](const char* word) {
    const int key = WordKey(word);
    return MakeRun(image_->word_key_postings(), starts[static_cast<size_t>(key)],
                   starts[static_cast<size_t>(key) + 1], total);
  };
  if (w == 1) return CopyRun(run_of(q.words.words[0]), candidates);
  if (w == 0) {
    return ConfirmCandidates(*this, Field::kWE, query, candidates,
                             [&](auto visit) { EveryRecord(record_count, visit); });
  }
  Run runs[kWordListSlots];
  for (int i = 0; i < w; ++i) runs[i] = run_of(q.words.words[i]);
  return ConfirmCandidates(*this, Field::kWE, query, candidates,
                           [&](auto visit) { Intersect(runs, w, record_count, visit); });
}

void KnowledgeBase::FilterByMode(const char* query, HitList* hits, const int32_t* candidates,
                                 int32_t count, int32_t mode) const {
  const Field field = (mode & VELTRA_ENGLISH) != 0 ? Field::kWE : Field::kWC;
  const std::string_view q(query);
  const RecordSet& records = image_->records();
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = candidates[i];
    // The index still lists records staged for deletion or change until the commit.
    if (!IsCurrentId(id)) continue;
    if (mode != VELTRA_MODE_CHINESE_CONTAINS &&
        !MatchesByMode(RecordText(records.At(id), field), q, mode)) {
      continue;
    }
    hits->ids[written++] = id;
  }
  hits->count = written;
}

int32_t KnowledgeBase::SearchSememe(const char* name, HitList* hits) const {
  const int s = FindSememe(name);
  if (s < 0 || s >= kSememeCount) return 0;
  const size_t cell = static_cast<size_t>(s) * kRoleCount;  // the sememe without a role
  const Int32View starts = image_->sememe_role_starts();
  const Run run = MakeRun(image_->sememe_role_postings(), starts[cell], starts[cell + 1],
                          starts[kPairCount - 1]);
  if (run.size() > kMaxHits) return -1;
  hits->record_area = image_->record_area();
  hits->count = CopyRun(run, hits->ids);
  return OrderSememeHits(hits);
}

int32_t KnowledgeBase::FindChineseExact(const char* text, HitList* hits) const {
  hits->record_area = image_->record_area();
  if (ChineseRangeHits(*this, text, VELTRA_MODE_CHINESE_EXACT, hits)) return hits->count;
  const int32_t n = ChineseCandidates(text, hits, hits->ids);
  FilterByMode(text, hits, hits->ids, n, VELTRA_MODE_CHINESE_EXACT);
  return hits->count;
}

int32_t KnowledgeBase::FindEnglishExact(const char* text, HitList* hits) const {
  hits->record_area = image_->record_area();
  const EnglishQuery q = SplitEnglishQuery(text);
  if (EnglishRangeHits(*this, text, q, VELTRA_MODE_ENGLISH_EXACT, hits)) return hits->count;
  const int32_t n = EnglishCandidates(text, q, hits->ids);
  FilterByMode(text, hits, hits->ids, n, VELTRA_MODE_ENGLISH_EXACT);
  return hits->count;
}

int32_t KnowledgeBase::SearchExactWord(const char* word, bool english, HitList* hits) const {
  hits->count = 0;
  return english ? SearchEnglish(word, hits, VELTRA_MODE_ENGLISH_EXACT)
                 : SearchChinese(word, hits, VELTRA_MODE_CHINESE_EXACT);
}

int32_t KnowledgeBase::FirstRecordOfWord(const char* word) const {
  auto hits = std::make_unique<HitList>();
  return SearchWord(word, hits.get(), VELTRA_MODE_CHINESE_EXACT) > 0 ? hits->ids[0] : 0;
}

}  // namespace veltra
