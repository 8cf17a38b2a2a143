// search_aids.cc: building the search aids of an image, and finding a word in its two orders.
#include "search/search_aids.h"

#include <algorithm>

#include "engine/parallel.h"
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

std::unique_ptr<const SearchAids> SearchAids::Build(const RecordSet& records, Int32View char_starts,
                                                    Int32View word_key_starts) {
  std::unique_ptr<SearchAids> aids(new SearchAids(records));
  const int32_t n = records.count;
  const auto size = static_cast<size_t>(n);
  const size_t samples = (size + kBlock - 1) / kBlock;
  const size_t blocks = (size + kWeBlock - 1) / kWeBlock;
  // The English order is sorted in buckets by the first 12 bits of W_E: counted by each slice,
  // placed by each slice in its part of every bucket, then sorted bucket by bucket.
  constexpr int kBucketBits = 12;
  constexpr size_t kBuckets = size_t{1} << kBucketBits;
  auto bucket_of = [](uint64_t key) { return static_cast<size_t>(key >> (64 - kBucketBits)); };
  struct Entry {
    uint64_t key;
    int32_t id;
  };
  std::vector<Entry> entries(size), sorted(size);
  aids->first_sememe_.assign(size + 1, kNotFound16);
  aids->wc_samples_.resize(samples);
  aids->we_blocks_.assign(blocks, WeBlock{});

  // The records in slices of ids: each slice reads its own records and writes its own parts.
  constexpr int32_t kSlice = 8192;  // a multiple of kBlock
  const int slices = static_cast<int>((n + kSlice - 1) / kSlice);
  std::vector<char> slice_ordered(static_cast<size_t>(slices), 1);
  std::vector<std::vector<int32_t>> slice_repeated(static_cast<size_t>(slices));
  // Slice s, bucket b: the count, then where the slice's entries of b go.
  std::vector<int32_t> placed(static_cast<size_t>(slices) * kBuckets, 0);
  const size_t bytes =
      n > 0 ? static_cast<size_t>(records.offsets[size]) + 256 : 0;  // about the area's
  ParallelFor(slices + 1, bytes, [&](int slice) {
    if (slice == slices) {
      // The runs a candidate stage gives up on.
      for (size_t code = 0; code + 1 < kCharCodeCount; ++code) {
        aids->longest_char_run_ =
            std::max(aids->longest_char_run_, char_starts[code + 1] - char_starts[code]);
      }
      for (int key = 0; key < kWordKeyLast; ++key) {
        const auto k = static_cast<size_t>(key);
        if (word_key_starts[k + 1] - word_key_starts[k] >= kMaxHits) {
          aids->long_word_keys_.push_back(key);
        }
      }
      return;
    }
    const int32_t first = 1 + slice * kSlice, last = std::min(n, first + kSlice - 1);
    std::string_view previous;
    for (int32_t id = first; id <= last; ++id) {
      const uint8_t* record = records.At(id);
      const std::string_view wc = RecordText(record, Field::kWC);
      if (id > first && previous > wc) slice_ordered[static_cast<size_t>(slice)] = 0;
      previous = wc;
      if ((id - 1) % kBlock == 0) {
        const uint64_t key = Prefix8(wc);
        aids->wc_samples_[static_cast<size_t>(id - 1) / kBlock] = {
            static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key),
            records.offsets[static_cast<size_t>(id)]};
      }
      const DefView def = DefOfRecord(record);
      if (def.count() > 0) aids->first_sememe_[static_cast<size_t>(id)] = def.sememe(0);
      bool repeated = false;
      for (int a = 0; a < def.count() && !repeated; ++a) {
        const int pair = IndexedPair(def.sememe(a), def.role(a));
        for (int b = a + 1; b < def.count() && pair >= 0 && !repeated; ++b) {
          repeated = IndexedPair(def.sememe(b), def.role(b)) == pair;
        }
      }
      if (repeated) slice_repeated[static_cast<size_t>(slice)].push_back(id);
      const uint64_t key = Prefix8(RecordText(record, Field::kWE));
      entries[static_cast<size_t>(id - 1)] = {key, id};
      ++placed[static_cast<size_t>(slice) * kBuckets + bucket_of(key)];
    }
  });

  // The slices joined: the W_C order across their ends, the repeated pairs, the coarse table.
  aids->wc_ordered_ = true;
  for (int slice = 0; slice < slices; ++slice) {
    const int32_t first = 1 + slice * kSlice;
    if (!slice_ordered[static_cast<size_t>(slice)] ||
        (first > 1 && RecordText(records.At(first - 1), Field::kWC) >
                          RecordText(records.At(first), Field::kWC))) {
      aids->wc_ordered_ = false;
    }
    const auto& repeated = slice_repeated[static_cast<size_t>(slice)];
    aids->repeated_pairs_.insert(aids->repeated_pairs_.end(), repeated.begin(), repeated.end());
  }
  aids->wc_coarse_.reserve((samples + kBlock - 1) / kBlock);
  for (size_t k = 0; k < samples; k += kBlock)
    aids->wc_coarse_.push_back(aids->wc_samples_[k].key());

  // Each bucket's place in the order, and each slice's place in each bucket; then every
  // entry into its place.
  std::vector<int32_t> bucket_start(kBuckets + 1, 0);
  int32_t at = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    bucket_start[b] = at;
    for (size_t slice = 0; slice < static_cast<size_t>(slices); ++slice) {
      int32_t& count = placed[slice * kBuckets + b];
      const int32_t here = count;
      count = at;
      at += here;
    }
  }
  bucket_start[kBuckets] = at;
  ParallelFor(slices, bytes, [&](int slice) {
    const size_t first = static_cast<size_t>(slice) * kSlice;
    const size_t last = std::min(size, first + kSlice);
    int32_t* next = &placed[static_cast<size_t>(slice) * kBuckets];
    for (size_t i = first; i < last; ++i)
      sorted[static_cast<size_t>(next[bucket_of(entries[i].key)]++)] = entries[i];
  });
  // The buckets sorted, in groups of about a slice's entries: by key, then W_E, then id.
  std::vector<size_t> group_ends;
  for (size_t b = 1; b <= kBuckets; ++b) {
    const size_t since = group_ends.empty() ? 0 : group_ends.back();
    if (b == kBuckets || static_cast<size_t>(bucket_start[b]) - bucket_start[since] >= kSlice) {
      group_ends.push_back(b);
    }
  }
  ParallelFor(static_cast<int>(group_ends.size()), bytes, [&](int g) {
    const size_t from = g == 0 ? 0 : group_ends[static_cast<size_t>(g) - 1];
    for (size_t b = from; b < group_ends[static_cast<size_t>(g)]; ++b) {
      std::sort(sorted.begin() + bucket_start[b], sorted.begin() + bucket_start[b + 1],
                [&](const Entry& x, const Entry& y) {
                  if (x.key != y.key) return x.key < y.key;
                  const int c = RecordText(records.At(x.id), Field::kWE)
                                    .compare(RecordText(records.At(y.id), Field::kWE));
                  return c != 0 ? c < 0 : x.id < y.id;
                });
    }
  });
  for (size_t p = 0; p < size; ++p) {
    WeBlock& block = aids->we_blocks_[p / kWeBlock];
    if (p % kWeBlock == 0) block.key_ = sorted[p].key;
    block.offsets[p % kWeBlock] = records.offsets[static_cast<size_t>(sorted[p].id)];
  }
  aids->we_coarse_.reserve((blocks + kBlock - 1) / kBlock);
  for (size_t k = 0; k < blocks; k += kBlock) aids->we_coarse_.push_back(aids->we_blocks_[k].key());
  return aids;
}

}  // namespace veltra
