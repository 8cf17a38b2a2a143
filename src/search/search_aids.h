// search_aids.h: tables the searches build once per image, beside the three stored indexes.
//
// The stored indexes answer "which records hold this character, word key or item"; these
// answer what they cannot, from the records themselves:
//
//   - whether the records stand in W_C order, as every image the library writes has them:
//     then the records of a W_C, or of a W_C prefix, are a range of ids found by halving;
//   - the English order: the ids sorted by W_E (then id), in which the records of a W_E, or
//     of a W_E prefix, are a range found the same way;
//   - per record, its DEF header byte and the sememe of its first item, so that a walk over a
//     long index run can pass over most records without reading them;
//   - the records whose DEF holds one (sememe, role) pair twice, the only ones that can match
//     a DEF by the counting rule without being listed in every run of its items.
//
// They take about 7 bytes per record. Every search that uses them gives what the stored
// indexes would, for an image whose indexes describe its records (as the library builds them).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "records/record_set.h"

namespace veltra {

class SearchAids {
 public:
  // Builds the aids of records, which must have passed the image check.
  static std::unique_ptr<const SearchAids> Build(const RecordSet& records);

  // ---- The W_C order ----
  bool wc_ordered() const { return wc_ordered_; }
  // The first id whose W_C is not below text (the record count + 1 when none): the records of
  // a W_C, or of a W_C prefix, follow it. Requires wc_ordered().
  int32_t ChineseLowerBound(std::string_view text) const;

  // ---- The English order: positions 0 to the record count - 1 ----
  // The first position whose W_E is not below text (the record count when none).
  int32_t EnglishLowerBound(std::string_view text) const;
  // The record at a position, whose NO is its id.
  const uint8_t* EnglishRecord(int32_t position) const {
    return records_.area + by_we_[static_cast<size_t>(position)];
  }

  // ---- Per record (id 1 to the record count) ----
  uint8_t DefHeader(int32_t id) const { return def_header_[static_cast<size_t>(id)]; }
  // kNotFound16 for a DEF without items.
  uint16_t FirstSememe(int32_t id) const { return first_sememe_[static_cast<size_t>(id)]; }
  // Ascending.
  const std::vector<int32_t>& RepeatedPairRecords() const { return repeated_pairs_; }

 private:
  SearchAids() = default;

  const RecordSet records_;
  bool wc_ordered_ = false;
  // Every kSampleStep-th record of an order, by its first 8 bytes: a first halving that stays
  // in cache.
  std::vector<uint64_t> wc_samples_;  // ids 1, 1 + step, ...
  std::vector<int32_t> by_we_;        // the English order, as offsets in the record area
  std::vector<uint64_t> we_samples_;  // positions 0, step, ...
  std::vector<uint8_t> def_header_;
  std::vector<uint16_t> first_sememe_;
  std::vector<int32_t> repeated_pairs_;

  explicit SearchAids(const RecordSet& records) : records_(records) {}
};

}  // namespace veltra
