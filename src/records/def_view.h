// def_view.h: reading the encoded DEF of a packed record in place.
//
// The encoded layout is in records/def_codec.h. A record is at most 255 bytes, so its DEF is
// read only as far as the record's length byte says: a header that claims more items than
// the record holds is clipped, and the missing items match nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/le_bytes.h"

namespace veltra {

// The encoded DEF of one record, bounded by the bytes the record holds.
class DefView {
 public:
  DefView() = default;
  DefView(const uint8_t* encoded, int size)
      : bytes_(encoded), size_(size > 0 ? size : 0), header_(size_ > 0 ? encoded[0] : 0) {
    const int held = size_ > 0 ? (size_ - 1) / 4 : 0;
    const int stated = header_ & 0x0F;
    count_ = stated < held ? stated : held;
  }

  uint8_t header() const { return header_; }
  // Items the header states, as far as the record holds them.
  int count() const { return count_; }
  uint8_t role(int i) const { return bytes_[1 + 4 * i]; }
  uint8_t symbol(int i) const { return bytes_[2 + 4 * i]; }
  uint16_t sememe(int i) const { return LoadLe16(bytes_ + 3 + 4 * i); }
  // The text stored after the items up to its NUL (or the record's end); empty when the
  // header states more items than the record holds.
  std::string_view ExtraText() const {
    const int start = 1 + 4 * (header_ & 0x0F);
    if (size_ <= start) return {};
    int end = start;
    while (end < size_ && bytes_[end] != 0) ++end;
    return std::string_view(reinterpret_cast<const char*>(bytes_ + start), end - start);
  }

 private:
  const uint8_t* bytes_ = nullptr;
  int size_ = 0;
  uint8_t header_ = 0;
  int count_ = 0;
};

// The encoded DEF of the packed record at record.
inline DefView DefOfRecord(const uint8_t* record) {
  const uint8_t* encoded = record + record[10];
  return DefView(encoded, static_cast<int>(record + record[0] - encoded));
}

}  // namespace veltra
