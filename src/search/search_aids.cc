// search_aids.cc: building the W_C order check, the English order and the per-record tables,
// and finding word ranges in the two orders.
#include "search/search_aids.h"

#include <algorithm>

#include "records/record_cursor.h"
#include "records/def_view.h"
#include "search/search_indexes.h"

namespace veltra {
namespace {

constexpr int32_t kSampleStep = 8;

// The first 8 bytes of text as a big-endian number, NUL-padded: texts that compare below
// (unsigned bytes, a prefix first) never have a larger number.
uint64_t Prefix8(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  return key;
}

// The same with 0xFF padding: no text that begins with text has a larger number.
uint64_t Prefix8Ceiling(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0xFF);
  }
  return key;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The first position in [lo, hi) for which below(position) is false; below must be true
// up to some position and false after it.
template <typename Below>
int32_t FirstNotBelow(int32_t lo, int32_t hi, Below below) {
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (below(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The range [*first, *last) of positions begin to end of an order (text_at gives a position's
// text, ascending) whose text equals text or, for a prefix, begins with it. samples hold the
// Prefix8 of every kSampleStep-th position from begin.
template <typename TextAt>
void FindRange(const std::vector<uint64_t>& samples, int32_t begin, int32_t end, TextAt text_at,
               std::string_view text, bool prefix, int32_t* first, int32_t* last) {
  auto position = [&](size_t sample) { return begin + static_cast<int32_t>(sample) * kSampleStep; };
  const uint64_t low = Prefix8(text);
  const uint64_t high = prefix ? Prefix8Ceiling(text) : low;
  // Samples below low stand before the range, samples above high after it.
  const size_t below = std::lower_bound(samples.begin(), samples.end(), low) - samples.begin();
  size_t above = below;
  while (above < samples.size() && samples[above] <= high) ++above;
  const int32_t lo = below == 0 ? begin : position(below - 1) + 1;
  const int32_t hi = above == samples.size() ? end : position(above);
  *first = FirstNotBelow(lo, hi, [&](int32_t p) { return text_at(p) < text; });
  if (!prefix) {
    // A word has few records: step over them.
    *last = *first;
    while (*last < hi && text_at(*last) == text) ++*last;
    return;
  }
  *last = FirstNotBelow(*first, hi, [&](int32_t p) { return StartsWith(text_at(p), text); });
}

}  // namespace

std::unique_ptr<const SearchAids> SearchAids::Build(const RecordSet& records) {
  std::unique_ptr<SearchAids> aids(new SearchAids(records));
  const int32_t n = records.count;
  const auto size = static_cast<size_t>(n) + 1;
  aids->def_header_.assign(size, 0);
  aids->first_sememe_.assign(size, kNotFound16);
  aids->wc_ordered_ = true;
  std::string_view previous;
  for (int32_t id = 1; id <= n; ++id) {
    const uint8_t* record = records.At(id);
    const std::string_view wc = RecordText(record, Field::kWC);
    if (id > 1 && previous > wc) aids->wc_ordered_ = false;
    previous = wc;
    if ((id - 1) % kSampleStep == 0) aids->wc_samples_.push_back(Prefix8(wc));
    const DefView def = DefOfRecord(record);
    aids->def_header_[static_cast<size_t>(id)] = def.header();
    if (def.count() > 0) aids->first_sememe_[static_cast<size_t>(id)] = def.sememe(0);
    bool repeated = false;
    for (int a = 0; a < def.count() && !repeated; ++a) {
      const int pair = IndexedPair(def.sememe(a), def.role(a));
      for (int b = a + 1; b < def.count() && pair >= 0 && !repeated; ++b) {
        repeated = IndexedPair(def.sememe(b), def.role(b)) == pair;
      }
    }
    if (repeated) aids->repeated_pairs_.push_back(id);
  }

  // The English order: by the first 8 bytes of W_E, then by the whole W_E, then by id.
  struct Entry {
    uint64_t key;
    int32_t id;
  };
  std::vector<Entry> entries(static_cast<size_t>(n));
  for (int32_t id = 1; id <= n; ++id) {
    entries[static_cast<size_t>(id - 1)] = {Prefix8(RecordText(records.At(id), Field::kWE)), id};
  }
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    const int c = RecordText(records.At(a.id), Field::kWE)
                      .compare(RecordText(records.At(b.id), Field::kWE));
    return c != 0 ? c < 0 : a.id < b.id;
  });
  aids->by_we_.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < entries.size(); ++i) {
    aids->by_we_[i] = entries[i].id;
    if (i % kSampleStep == 0) aids->we_samples_.push_back(entries[i].key);
  }
  return aids;
}

void SearchAids::ChineseRange(std::string_view text, bool prefix, int32_t* first,
                              int32_t* last) const {
  FindRange(
      wc_samples_, 1, records_.count + 1,
      [&](int32_t id) { return RecordText(records_.At(id), Field::kWC); }, text, prefix, first,
      last);
}

void SearchAids::EnglishRange(std::string_view text, bool prefix, int32_t* first,
                              int32_t* last) const {
  FindRange(
      we_samples_, 0, records_.count,
      [&](int32_t p) { return RecordText(records_.At(by_we_[static_cast<size_t>(p)]), Field::kWE); },
      text, prefix, first, last);
}

}  // namespace veltra
