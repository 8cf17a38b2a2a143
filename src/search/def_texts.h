// def_texts.h: the decoded DEF texts of the records one search call compares.
//
// Ordering and comparing by DEF text means decoding DEFs, and the records of one result share
// few distinct DEFs (a sememe's records, a word's senses). Equal encoded bytes decode to equal
// text, so each distinct encoded DEF is decoded once per call and its text kept here.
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
  void Grow();
  char* Room(size_t size);

  NameTables names_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_left_ = 0;
  char* block_at_ = nullptr;
};

}  // namespace veltra
