// def_texts.h: the decoded DEF texts of the records one search call compares.
//
// Ordering and comparing by DEF text means decoding DEFs, and the records of one result share
// few distinct DEFs (a sememe's records, a word's senses). Equal encoded bytes decode to equal
// text, so each distinct encoded DEF is decoded once per call and its text kept here. The
// first few texts are kept inside the object, which a call makes on its stack: most calls
// allocate nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "files/name_tables.h"

namespace veltra {

class DefTexts {
 public:
  explicit DefTexts(NameTables names) : names_(names) {}
  DefTexts(const DefTexts&) = delete;
  DefTexts& operator=(const DefTexts&) = delete;

  // The DEF text of the packed record at record; the view lives as long as this object.
  std::string_view Of(const uint8_t* record);

 private:
  struct Slot {
    std::string_view encoded;  // empty data(): an empty slot
    std::string_view text;
  };
  static constexpr size_t kInlineSlots = 16;  // a power of two
  static constexpr size_t kInlineText = 2048;

  void Grow();
  char* Room(size_t size);

  NameTables names_;
  Slot inline_slots_[kInlineSlots] = {};
  Slot* slots_ = inline_slots_;
  size_t slot_count_ = kInlineSlots;
  size_t used_ = 0;
  std::vector<Slot> grown_slots_;
  char inline_text_[kInlineText];
  char* block_at_ = inline_text_;
  size_t block_left_ = kInlineText;
  std::vector<std::unique_ptr<char[]>> blocks_;
};

}  // namespace veltra
