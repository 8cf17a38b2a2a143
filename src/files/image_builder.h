// image_builder.h: making a complete, checked index image from records, pair tables and trees.
//
// The one way the library, its compiler and its test fixtures make an image:
//
//   ImageBuilder builder;
//   builder.CarryOver(old_image);        // or SetValuePairs, SetHeadPairs, SetTrees
//   for (...) builder.AddRecord(record);  // in dictionary order
//   std::unique_ptr<FileBuffer> image = builder.Build(&message);
//
// Build makes the three search indexes over the records and lays everything out; the builder
// owns all it builds until Build moves it into the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/image.h"
#include "platform/env.h"
#include "platform/pages.h"

namespace veltra {

class ImageBuilder {
 public:
  // No records, empty pair tables and eleven empty trees.
  ImageBuilder();

  // Room for this many more records of this many bytes in all. Throws std::bad_alloc.
  void Reserve(size_t records, size_t bytes);
  // Appends a packed record (its length byte says how long) as the next id, and stores that
  // id as its NO. False, with nothing added, once the image holds 999999 records or the
  // record would take the record area past 2 GB.
  bool AddRecord(const uint8_t* record);
  int32_t record_count() const { return count_; }

  // A pair table as the image holds it: count pairs, keys ascending, and one spare entry;
  // keys and values are 2 * count + 2 bytes each.
  void SetValuePairs(uint16_t count, const uint8_t* keys, const uint8_t* values);
  void SetHeadPairs(uint16_t count, const uint8_t* keys, const uint8_t* values);
  // The 11 trees: the start of each in area, and area through the end byte of the last.
  void SetTrees(const int32_t* starts, const uint8_t* area, size_t size);
  // The pair tables, the trees and the unused word-key start entries of image, which every
  // image carries over from the one before it.
  void CarryOver(const Image& image);

  // Builds the indexes and lays out the image. Null, with the line to print in *message, when
  // the tables break a limit of the format: the library's message when a key of an index
  // would hold too many postings, "Veltra.idx not written: <rule>." when the tables do not
  // make an image the reader would accept. Nothing is printed here. The records go into the
  // image as it is laid out, each table let go once copied: a builder builds once.
  std::unique_ptr<FileBuffer> Build(std::string* message);
  // Build makes the three indexes side by side, for the many new records of a compile: their
  // working memory is then held at once.
  void BuildIndexesSideBySide() { side_by_side_ = true; }

 private:
  struct PairTable {
    uint16_t count = 0;
    std::vector<uint8_t> keys, values;
  };
  static void SetPairs(PairTable* table, uint16_t count, const uint8_t* keys,
                       const uint8_t* values);

  // Pages of their own (platform/pages.h), let go once they are in the image.
  PageBytes area_;
  PageBytes offsets_;  // count_ + 1 little-endian entries, entry 0 is 0
  int32_t count_ = 0;
  PairTable value_pairs_, head_pairs_;
  std::vector<uint8_t> tree_starts_, tree_area_;
  std::vector<uint8_t> word_key_tail_;  // word-key start entries 27484 to 27499
  bool side_by_side_ = false;
};

}  // namespace veltra
