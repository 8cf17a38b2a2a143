// image.h: a loaded index image, immutable, with a read-only view of each of its sections.
//
// The Image owns the bytes of one Veltra.idx (layout in files/index_image_format.h) in the
// buffer the platform layer chose, and nothing ever writes to them: every table the engine
// searches is a view into those bytes, which is what lets them be read by several threads at
// once. Beside them it holds the search aids built from its records (search/search_aids.h),
// each part the first time a search needs it, and immutable once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/le_bytes.h"
#include "platform/env.h"
#include "records/record_set.h"
#include "search/search_aids.h"

namespace veltra {

class Image {
 public:
  // Takes bytes that passed CheckIndexImage (files/index_image_format.h).
  explicit Image(std::unique_ptr<FileBuffer> checked);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  const FileBuffer& buffer() const { return *bytes_; }
  const uint8_t* bytes() const { return bytes_->data(); }
  size_t size() const { return bytes_->size(); }

  int32_t record_count() const { return records_.count; }
  const RecordSet& records() const { return records_; }
  const uint8_t* record_area() const { return records_.area; }
  // Bytes of the record area, the records' lengths summed.
  int32_t record_area_size() const { return record_area_size_; }

  uint16_t value_pair_count() const { return value_pair_count_; }
  uint16_t head_pair_count() const { return head_pair_count_; }
  UInt16View value_pair_keys() const { return value_pair_keys_; }
  UInt16View value_pair_values() const { return value_pair_values_; }
  UInt16View head_pair_keys() const { return head_pair_keys_; }
  UInt16View head_pair_values() const { return head_pair_values_; }

  Int32View sememe_role_starts() const { return sememe_role_starts_; }
  Int32View sememe_role_postings() const { return sememe_role_postings_; }
  Int32View char_starts() const { return char_starts_; }
  Int32View char_postings() const { return char_postings_; }
  // All 27500 entries; the last 16 are carried from image to image and never read.
  Int32View word_key_starts() const { return word_key_starts_; }
  Int32View word_key_postings() const { return word_key_postings_; }

  // Start of tree t in the tree area; trees 11 to 15 do not exist and start at 0.
  int32_t tree_start(int t) const { return t >= 0 && t < kTrees ? tree_starts_[t] : 0; }
  const uint8_t* tree_area() const { return tree_area_; }
  size_t tree_area_size() const { return tree_area_size_; }

  const SearchAids& aids() const { return *aids_; }

  // The bytes of section k (1 to 14) and their number.
  const uint8_t* section(int k) const;
  size_t section_size(int k) const;

 private:
  static constexpr int kTrees = 11;

  std::unique_ptr<FileBuffer> bytes_;
  RecordSet records_;
  int32_t record_area_size_ = 0;
  uint16_t value_pair_count_ = 0, head_pair_count_ = 0;
  UInt16View value_pair_keys_, value_pair_values_, head_pair_keys_, head_pair_values_;
  Int32View sememe_role_starts_, sememe_role_postings_, char_starts_, char_postings_;
  Int32View word_key_starts_, word_key_postings_;
  int32_t tree_starts_[kTrees] = {};
  const uint8_t* tree_area_ = nullptr;
  size_t tree_area_size_ = 0;
  std::unique_ptr<SearchAids> aids_;
};

}  // namespace veltra
