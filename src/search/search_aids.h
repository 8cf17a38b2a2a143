// search_aids.h: tables the searches build once per image, beside the three stored indexes.
//
// The stored indexes answer "which records hold this character, word key or item"; these
// answer what they cannot, from the records themselves:
//
//   - whether the records stand in W_C order, as every image the library writes has them:
//     then the records of a W_C, or of a W_C prefix, are a range of ids found by halving;
//   - the English order: the records sorted by W_E (then id), in which the records of a W_E,
//     or of a W_E prefix, are a range found the same way;
//   - per record, the sememe of its DEF's first item, so that a walk over a long index run
//     can pass over most records without reading them;
//   - the records whose DEF holds one (sememe, role) pair twice, the only ones that can match
//     a DEF by the counting rule without being listed in every run of its items;
//   - which index runs are long enough for a word search to give up on its candidates.
//
// Both orders are found by the first 8 bytes of their words, sampled at every 8th position:
// a search halves a coarse table of every 64th position, which stays in cache, reads a line
// or two of samples (the English samples hold the places of their 8 records), and then the 8
// records of one block, all asked for at once. They take about 7 bytes per record.
//
// Each of the three parts (the W_C order, the English order, the per-record facts) is built
// the first time a search needs it, once per image and safely from any thread, so that a load
// costs no more than reading and checking the file, and a host pays only for the searches it
// makes.
//
// Every search that uses them gives what the stored indexes would, for an image whose indexes
// describe its records (as the library builds them).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "records/record_cursor.h"
#include "records/record_set.h"

namespace veltra {

class SearchAids {
 public:
  // The aids of records, which must have passed the image check with the start tables of
  // their character and word-key indexes, and outlive the aids. Nothing is built yet.
  SearchAids(const RecordSet& records, Int32View char_starts, Int32View word_key_starts)
      : records_(records), char_starts_(char_starts), word_key_starts_(word_key_starts) {}
  SearchAids(const SearchAids&) = delete;
  SearchAids& operator=(const SearchAids&) = delete;

  // ---- The W_C order ----
  // The longest run of the character index: a Chinese query whose characters all have runs
  // of kMaxHits or more ids is the only kind the candidate stage can give up on.
  int32_t longest_char_run() const {
    BuildChinese();
    return longest_char_run_;
  }
  bool wc_ordered() const {
    BuildChinese();
    return wc_ordered_;
  }
  // The first id whose W_C is not below text (the record count + 1 when none), and its record
  // (null when none): the records of a W_C, or of a W_C prefix, follow it, back to back.
  // Requires wc_ordered().
  int32_t ChineseLowerBound(std::string_view text, const uint8_t** record) const;

  // ---- The English order: positions 0 to the record count - 1 ----
  // The word keys whose runs hold kMaxHits or more ids, ascending: few.
  const std::vector<int>& long_word_keys() const {
    BuildEnglish();
    return long_word_keys_;
  }
  // The first position whose W_E is not below text (the record count when none).
  int32_t EnglishLowerBound(std::string_view text) const;
  // The record at a position, whose NO is its id; after EnglishLowerBound.
  const uint8_t* EnglishRecord(int32_t position) const {
    const auto p = static_cast<size_t>(position);
    return records_.area + we_blocks_[p / kWeBlock].offsets[p % kWeBlock];
  }

  // ---- Per record (id 1 to the record count) ----
  // The sememe of each record's first DEF item, by id; kNotFound16 for a DEF without items.
  const uint16_t* FirstSememes() const {
    BuildFacts();
    return first_sememe_.data();
  }
  // Ascending.
  const std::vector<int32_t>& RepeatedPairRecords() const {
    BuildFacts();
    return repeated_pairs_;
  }

 private:
  static constexpr size_t kBlock = 8;    // ids per W_C sample, samples per coarse entry
  static constexpr size_t kWeBlock = 8;  // positions per English block: records read at once

  // The sample of ids 1 + 8k to 8 + 8k: the Prefix8 of the first one's W_C and its place,
  // in 12 bytes.
  struct WcSample {
    uint32_t key_high, key_low;
    int32_t offset;
    uint64_t key() const { return uint64_t{key_high} << 32 | key_low; }
  };
  // The English positions 8k to 8k + 7: the Prefix8 of the first one's W_E, and all their
  // places in the record area.
  struct WeBlock {
    uint64_t key_;
    int32_t offsets[kWeBlock];
    uint64_t key() const { return key_; }
  };

  void BuildChinese() const;
  void BuildEnglish() const;
  void BuildFacts() const;
  // The first sample whose key is not below key, through the coarse table of every kBlock-th
  // sample's key.
  template <typename Sample>
  static size_t FirstSampleNotBelow(const std::vector<uint64_t>& coarse,
                                    const std::vector<Sample>& samples, uint64_t key);

  const RecordSet records_;
  const Int32View char_starts_, word_key_starts_;
  // Each part, once built, stays as it is.
  mutable std::once_flag chinese_once_, english_once_, facts_once_;
  mutable int32_t longest_char_run_ = 0;
  mutable bool wc_ordered_ = false;
  mutable std::vector<WcSample> wc_samples_;
  mutable std::vector<uint64_t> wc_coarse_;
  mutable std::vector<int> long_word_keys_;
  mutable std::vector<WeBlock> we_blocks_;  // the English order
  mutable std::vector<uint64_t> we_coarse_;
  mutable std::vector<uint16_t> first_sememe_;
  mutable std::vector<int32_t> repeated_pairs_;
};

}  // namespace veltra
