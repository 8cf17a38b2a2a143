// search_aids.cc: building the W_C order check, the English order and the per-record tables,
// and finding word ranges in the two orders.
#include "search/search_aids.h"

#include <algorithm>

#include "records/def_view.h"
#include "records/record_cursor.h"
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

// The first index of a[0, n) whose value is not below key, by halving without branches.
size_t LowerBoundIndex(const uint64_t* a, size_t n, uint64_t key) {
  if (n == 0) return 0;
  const uint64_t* base = a;
  while (n > 1) {
    const size_t half = n / 2;
    base = base[half] < key ? base + half : base;
    n -= half;
  }
  return static_cast<size_t>(base - a) + (*base < key ? 1 : 0);
}

// The first position from begin to end of an order (record_at gives a position's record,
// ascending by its field) whose field text is not below text. samples hold the Prefix8 of
// every kSampleStep-th position from begin.
template <typename RecordAt>
int32_t LowerBound(const std::vector<uint64_t>& samples, int32_t begin, int32_t end, Field field,
                   RecordAt record_at, std::string_view text) {
  auto position = [&](size_t sample) { return begin + static_cast<int32_t>(sample) * kSampleStep; };
  const uint64_t key = Prefix8(text);
  // Samples below key stand before the position sought, samples above it after.
  const size_t below = LowerBoundIndex(samples.data(), samples.size(), key);
  size_t above = below;
  while (above < samples.size() && samples[above] == key) ++above;
  int32_t lo = below == 0 ? begin : position(below - 1) + 1;
  const int32_t hi = above == samples.size() ? end : position(above);
  auto below_text = [&](int32_t p) { return RecordText(record_at(p), field) < text; };
  if (hi - lo > 2 * kSampleStep) return FirstNotBelow(lo, hi, below_text);
  // A block or two: its records are read at once, then in turn.
  for (int32_t p = lo; p < hi; ++p) __builtin_prefetch(record_at(p));
  while (lo < hi && below_text(lo)) ++lo;
  return lo;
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
    const int c =
        RecordText(records.At(a.id), Field::kWE).compare(RecordText(records.At(b.id), Field::kWE));
    return c != 0 ? c < 0 : a.id < b.id;
  });
  aids->by_we_.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < entries.size(); ++i) {
    aids->by_we_[i] = records.offsets[static_cast<size_t>(entries[i].id)];
    if (i % kSampleStep == 0) aids->we_samples_.push_back(entries[i].key);
  }
  return aids;
}

int32_t SearchAids::ChineseLowerBound(std::string_view text) const {
  return LowerBound(
      wc_samples_, 1, records_.count + 1, Field::kWC, [&](int32_t id) { return records_.At(id); },
      text);
}

int32_t SearchAids::EnglishLowerBound(std::string_view text) const {
  return LowerBound(
      we_samples_, 0, records_.count, Field::kWE, [&](int32_t p) { return EnglishRecord(p); },
      text);
}

}  // namespace veltra
