// search_aids.cc: building the search aids of an image, and finding a word in its two orders.
#include "search/search_aids.h"

#include <algorithm>

#include "records/def_view.h"
#include "search/search_indexes.h"

namespace veltra {
namespace {

// The first 8 bytes of text as a big-endian number, NUL-padded: texts that compare below
// (unsigned bytes, a prefix first) never have a larger number.
uint64_t Prefix8(std::string_view text) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  return key;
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

constexpr int kLine = 64;

}  // namespace

template <typename Sample>
size_t SearchAids::FirstSampleNotBelow(const std::vector<uint64_t>& coarse,
                                       const std::vector<Sample>& samples, uint64_t key) {
  const size_t c = LowerBoundIndex(coarse.data(), coarse.size(), key);
  // Coarse entry c - 1 is below key and c is not: the answer is one of the samples between.
  size_t i = c == 0 ? 0 : (c - 1) * kBlock + 1;
  const size_t end = std::min(c * kBlock, samples.size());
  const auto* first = reinterpret_cast<const char*>(samples.data() + i);
  const auto* last = reinterpret_cast<const char*>(samples.data() + end);
  for (const char* line = first; line < last; line += kLine) __builtin_prefetch(line);
  while (i < end && samples[i].key() < key) ++i;
  return i;
}

int32_t SearchAids::ChineseLowerBound(std::string_view text, const uint8_t** record) const {
  BuildChinese();
  const int32_t n = records_.count;
  const uint64_t key = Prefix8(text);
  const size_t below = FirstSampleNotBelow(wc_coarse_, wc_samples_, key);
  size_t above = below;
  while (above < wc_samples_.size() && wc_samples_[above].key() == key) ++above;
  const int32_t hi = above == wc_samples_.size() ? n + 1 : 1 + static_cast<int32_t>(above * kBlock);
  auto below_text = [&](const uint8_t* r) { return RecordText(r, Field::kWC) < text; };
  int32_t id = 1;
  const uint8_t* at = records_.area;
  if (below > 0) {
    // The sample below key is below text too: the records after it, back to back.
    id = 1 + static_cast<int32_t>((below - 1) * kBlock);
    at = records_.area + wc_samples_[below - 1].offset;
  }
  if (hi - id > static_cast<int32_t>(2 * kBlock)) {
    // Many words share their first 8 bytes: halve by the offset table.
    id = FirstNotBelow(id, hi, [&](int32_t i) { return below_text(records_.At(i)); });
    at = id <= n ? records_.At(id) : nullptr;
  } else {
    // A block or two of records, which follow each other: asked for at once, read in turn.
    for (int line = 0; line < 6; ++line) __builtin_prefetch(at + line * kLine);
    while (id < hi && below_text(at)) {
      at += at[0];
      ++id;
    }
    if (id > n) at = nullptr;
  }
  *record = at;
  return id;
}

int32_t SearchAids::EnglishLowerBound(std::string_view text) const {
  BuildEnglish();
  const int32_t n = records_.count;
  const uint64_t key = Prefix8(text);
  const size_t below = FirstSampleNotBelow(we_coarse_, we_blocks_, key);
  size_t above = below;
  while (above < we_blocks_.size() && we_blocks_[above].key() == key) ++above;
  // The block below key starts below text.
  int32_t lo = below == 0 ? 0 : static_cast<int32_t>((below - 1) * kWeBlock) + 1;
  const int32_t hi = above == we_blocks_.size() ? n : static_cast<int32_t>(above * kWeBlock);
  auto below_text = [&](int32_t p) { return RecordText(EnglishRecord(p), Field::kWE) < text; };
  if (hi - lo > static_cast<int32_t>(2 * kWeBlock)) return FirstNotBelow(lo, hi, below_text);
  for (int32_t p = lo; p < hi; ++p) __builtin_prefetch(EnglishRecord(p));
  while (lo < hi && below_text(lo)) ++lo;
  return lo;
}

void SearchAids::BuildChinese() const {
  std::call_once(chinese_once_, [&] {
    for (size_t code = 0; code + 1 < kCharCodeCount; ++code) {
      longest_char_run_ = std::max(longest_char_run_, char_starts_[code + 1] - char_starts_[code]);
    }
    const int32_t n = records_.count;
    const size_t samples = (static_cast<size_t>(n) + kBlock - 1) / kBlock;
    std::vector<WcSample> sampled;
    std::vector<uint64_t> coarse;
    sampled.reserve(samples);
    coarse.reserve((samples + kBlock - 1) / kBlock);
    bool ordered = true;
    std::string_view previous;
    const uint8_t* record = records_.area;
    for (int32_t id = 1; id <= n; ++id, record += record[0]) {
      const std::string_view wc = RecordText(record, Field::kWC);
      ordered = ordered && !(id > 1 && previous > wc);
      previous = wc;
      if ((id - 1) % kBlock != 0) continue;
      const uint64_t key = Prefix8(wc);
      if (sampled.size() % kBlock == 0) coarse.push_back(key);
      sampled.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key),
                         static_cast<int32_t>(record - records_.area)});
    }
    wc_samples_.swap(sampled);
    wc_coarse_.swap(coarse);
    wc_ordered_ = ordered;
  });
}

void SearchAids::BuildEnglish() const {
  std::call_once(english_once_, [&] {
    std::vector<int> long_keys;
    for (int key = 0; key < kWordKeyLast; ++key) {
      const auto k = static_cast<size_t>(key);
      if (word_key_starts_[k + 1] - word_key_starts_[k] >= kMaxHits) long_keys.push_back(key);
    }
    // Sorted by the first 8 bytes of W_E, a byte at a time from the last, keeping the order
    // of equal keys: the records lie in id order, so equal words stay in it. Then each run of
    // equal keys that does not hold its whole word is sorted by the whole word, then place.
    struct Entry {
      uint64_t key;
      int32_t offset;  // of the record, whose NO is its id
    };
    const int32_t n = records_.count;
    const auto size = static_cast<size_t>(n);
    const uint8_t* area = records_.area;
    std::unique_ptr<Entry[]> sorted(new Entry[size + 1]), spare(new Entry[size + 1]);
    const uint8_t* record = area;
    for (size_t i = 0; i < size; ++i, record += record[0]) {
      sorted[i] = {Prefix8(RecordText(record, Field::kWE)), static_cast<int32_t>(record - area)};
    }
    for (int shift = 0; shift < 64; shift += 8) {
      size_t counts[257] = {};
      for (size_t i = 0; i < size; ++i) ++counts[((sorted[i].key >> shift) & 0xFF) + 1];
      if (size == 0 || counts[((sorted[0].key >> shift) & 0xFF) + 1] == size) continue;
      for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
      for (size_t i = 0; i < size; ++i)
        spare[counts[(sorted[i].key >> shift) & 0xFF]++] = sorted[i];
      sorted.swap(spare);
    }
    spare.reset();
    // The runs of equal keys that do not hold their whole word, sorted by the next 8 bytes,
    // and so on, each run keeping the record order among equal words.
    auto text_at = [&](const Entry& e, size_t depth) {
      const std::string_view we = RecordText(area + e.offset, Field::kWE);
      return depth < we.size() ? we.substr(depth) : std::string_view();
    };
    std::vector<std::pair<size_t, size_t>> runs;  // [begin, end) at a depth
    std::vector<size_t> depths;
    auto push_runs = [&](size_t from, size_t to, size_t depth) {
      for (size_t i = from; i < to;) {
        size_t end = i + 1;
        while (end < to && sorted[end].key == sorted[i].key) ++end;
        // A key that ends in a NUL holds the rest of the word.
        if (end - i > 1 && (sorted[i].key & 0xFF) != 0) {
          runs.push_back({i, end});
          depths.push_back(depth + 8);
        }
        i = end;
      }
    };
    push_runs(0, size, 0);
    while (!runs.empty()) {
      const auto [from, to] = runs.back();
      const size_t depth = depths.back();
      runs.pop_back();
      depths.pop_back();
      for (size_t i = from; i < to; ++i) sorted[i].key = Prefix8(text_at(sorted[i], depth));
      std::sort(sorted.get() + from, sorted.get() + to, [](const Entry& x, const Entry& y) {
        return x.key != y.key ? x.key < y.key : x.offset < y.offset;
      });
      push_runs(from, to, depth);
    }
    // The keys of the runs sorted deeper are no longer their first 8 bytes.
    for (size_t p = 0; p < size; p += kWeBlock) {
      sorted[p].key = Prefix8(RecordText(area + sorted[p].offset, Field::kWE));
    }
    const size_t blocks = (size + kWeBlock - 1) / kWeBlock;
    std::vector<WeBlock> ordered(blocks, WeBlock{});
    std::vector<uint64_t> coarse;
    coarse.reserve((blocks + kBlock - 1) / kBlock);
    for (size_t p = 0; p < size; ++p) {
      WeBlock& block = ordered[p / kWeBlock];
      if (p % kWeBlock == 0) {
        block.key_ = sorted[p].key;
        if ((p / kWeBlock) % kBlock == 0) coarse.push_back(block.key_);
      }
      block.offsets[p % kWeBlock] = sorted[p].offset;
    }
    long_word_keys_.swap(long_keys);
    we_blocks_.swap(ordered);
    we_coarse_.swap(coarse);
  });
}

void SearchAids::BuildFacts() const {
  std::call_once(facts_once_, [&] {
    const int32_t n = records_.count;
    std::vector<uint16_t> first(static_cast<size_t>(n) + 1, kNotFound16);
    std::vector<int32_t> repeated_pairs;
    const uint8_t* record = records_.area;
    for (int32_t id = 1; id <= n; ++id, record += record[0]) {
      const DefView def = DefOfRecord(record);
      if (def.count() > 0) first[static_cast<size_t>(id)] = def.sememe(0);
      bool repeated = false;
      for (int a = 0; a < def.count() && !repeated; ++a) {
        const int pair = IndexedPair(def.sememe(a), def.role(a));
        for (int b = a + 1; b < def.count() && pair >= 0 && !repeated; ++b) {
          repeated = IndexedPair(def.sememe(b), def.role(b)) == pair;
        }
      }
      if (repeated) repeated_pairs.push_back(id);
    }
    first_sememe_.swap(first);
    repeated_pairs_.swap(repeated_pairs);
  });
}

}  // namespace veltra
