// def_texts.cc: decoding each distinct encoded DEF of a call once.
#include "search/def_texts.h"

#include <cstring>

#include "records/def_codec.h"
#include "records/record_cursor.h"

namespace veltra {
namespace {

// Keeps one decoded text per distinct encoded DEF in an open-addressed hash table with linear
// probing. Of looks the encoded bytes up and, on a miss, decodes into a stack buffer and copies
// the text into space from Room. Slots hold views, so the encoded bytes must stay in place while
// the object lives; Grow moves slots but no text, so views already returned stay valid.
constexpr size_t kBlockSize = 16 * 1024;  // holds many texts of up to kDefTextSize bytes

uint64_t HashOf(std::string_view bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return h;
}

}  // namespace

void DefTexts::Grow() {
  std::vector<Slot> grown(2 * slot_count_);
  const size_t mask = grown.size() - 1;
  for (size_t k = 0; k < slot_count_; ++k) {
    const Slot& s = slots_[k];
    if (s.encoded.data() == nullptr) continue;
    size_t i = HashOf(s.encoded) & mask;
    while (grown[i].encoded.data() != nullptr) i = (i + 1) & mask;
    grown[i] = s;
  }
  // Only now may the old array go: slots_ pointed into it, or at the inline slots, during the
  // loop.
  grown_slots_.swap(grown);
  slots_ = grown_slots_.data();
  slot_count_ = grown_slots_.size();
}

char* DefTexts::Room(size_t size) {
  // The rest of the old block is given up, and size must not exceed kBlockSize.
  if (block_left_ < size) {
    blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
    block_at_ = blocks_.back().get();
    block_left_ = kBlockSize;
  }
  char* at = block_at_;
  block_at_ += size;
  block_left_ -= size;
  return at;
}

std::string_view DefTexts::Of(const uint8_t* record) {
  const std::string_view encoded = RecordEncodedDef(record);
  // Growing comes before the probe, so i stays valid for the store below. At least half the slots
  // stay empty, which ends every probe: with 16 slots and 8 used, 18 > 16 doubles the table to 32.
  if (2 * (used_ + 1) > slot_count_) Grow();
  const size_t mask = slot_count_ - 1;
  size_t i = HashOf(encoded) & mask;
  for (; slots_[i].encoded.data() != nullptr; i = (i + 1) & mask) {
    if (slots_[i].encoded == encoded) return slots_[i].text;
  }
  char text[kDefTextSize];
  DecodeDef(names_, record + record[10], text);
  const size_t length = std::strlen(text);
  char* kept = Room(length + 1);
  std::memcpy(kept, text, length + 1);
  slots_[i] = Slot{encoded, std::string_view(kept, length)};
  ++used_;
  return slots_[i].text;
}

}  // namespace veltra
