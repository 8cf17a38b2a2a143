// index_image_check.cc: the checker that every index image passes before it is used.
//
// The searches, the record cursor and the tree walks use the image in place and trust it, so
// every rule they rely on is checked here once, in one linear pass; a file that breaks one is
// refused whole.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "files/index_image_format.h"

namespace veltra {
namespace {

class ImageChecker {
 public:
  ImageChecker(const uint8_t* image, size_t size, char* rule, size_t rule_size)
      : image_(image), file_size_(size), rule_(rule), rule_size_(rule_size) {}

  bool Check() {
    if (file_size_ < static_cast<size_t>(kImageHeaderBytes)) {
      return Fail("the file is shorter than its 120-byte header");
    }
    body_ = image_ + kImageHeaderBytes;
    body_size_ = static_cast<int64_t>(file_size_ - kImageHeaderBytes);
    return CheckLayout() && CheckPairs(kSectionValuePairKeys, value_pairs_, "value") &&
           CheckPairs(kSectionHeadPairKeys, head_pairs_, "head") &&
           CheckIndex(kSectionSememeRoleStarts, kPairCount - 1, "sememe-role") &&
           CheckIndex(kSectionCharStarts, kCharCodeCount - 1, "character") &&
           CheckIndex(kSectionWordKeyStarts, kWordKeyLast, "word-key") && CheckRecords() &&
           CheckTrees();
  }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(rule_, rule_size_, format, args);
    va_end(args);
    return false;
  }

  int32_t Word(int w) const { return LoadLe32(image_ + 4 * w); }
  const uint8_t* At(int section) const { return body_ + position_[section]; }
  int32_t Entry(int section, int64_t i) const { return LoadLe32(At(section) + 4 * i); }

  // Section k + 1 starts where section k ends.
  bool Follows(int k) {
    if (position_[k + 1] != position_[k] + size_[k]) {
      return Fail("section %d is at position %lld, not where section %d ends (%lld)", k + 1,
                  static_cast<long long>(position_[k + 1]), k,
                  static_cast<long long>(position_[k] + size_[k]));
    }
    return true;
  }

  bool Fits(int k) {
    if (position_[k] > body_size_ || size_[k] > body_size_ - position_[k]) {
      return Fail("the file ends inside section %d", k);
    }
    return true;
  }

  // A postings section is sized by the last used entry of its start table.
  bool SizeFromStarts(int starts, int64_t last) {
    const int32_t total = Entry(starts, last);
    if (total < 0)
      return Fail("entry %lld of section %d is negative", static_cast<long long>(last), starts);
    size_[starts + 1] = 4 * static_cast<int64_t>(total);
    return true;
  }

  bool CheckLayout() {
    record_count_ = Word(kWordRecordCount);
    if (record_count_ < 0 || record_count_ > kMaxRecordCount) {
      return Fail("the record count %d is outside 0 to %d", record_count_, kMaxRecordCount);
    }
    const int32_t v = Word(kWordValuePairCount), h = Word(kWordHeadPairCount);
    if (v < 0 || v > 0xFFFF) return Fail("the value pair count %d is outside 0 to 65535", v);
    if (h < 0 || h > 0xFFFF) return Fail("the head pair count %d is outside 0 to 65535", h);
    value_pairs_ = v;
    head_pairs_ = h;
    for (int k = 1; k <= kImageSections; ++k) position_[k] = Word(kWordFirstPosition - 1 + k);
    if (position_[1] != 0) return Fail("section 1 is not at position 0");
    size_[kSectionValuePairKeys] = size_[kSectionValuePairValues] = 2 * int64_t{v} + 2;
    size_[kSectionHeadPairKeys] = size_[kSectionHeadPairValues] = 2 * int64_t{h} + 2;
    size_[kSectionRecordOffsets] = 4 * int64_t{record_count_} + 4;
    for (int k = 1; k <= kSectionRecordOffsets; ++k) {
      if (!Follows(k)) return false;
    }
    // The record area is as long as its records; the walk below holds it to that.
    size_[kSectionRecordArea] = position_[kSectionSememeRoleStarts] - position_[kSectionRecordArea];
    if (size_[kSectionRecordArea] < 0) return Fail("section 7 starts before section 6");
    size_[kSectionSememeRoleStarts] = kSememeRoleStartsBytes;
    size_[kSectionCharStarts] = kCharStartsBytes;
    size_[kSectionWordKeyStarts] = kWordKeyStartsBytes;
    size_[kSectionTreeStarts] = kTreeStartsBytes;
    const struct {
      int starts;
      int64_t last;
    } indexes[] = {{kSectionSememeRoleStarts, kPairCount - 1},
                   {kSectionCharStarts, kCharCodeCount - 1},
                   {kSectionWordKeyStarts, kWordKeyLast}};
    for (const auto& index : indexes) {
      if (!Fits(index.starts) || !SizeFromStarts(index.starts, index.last) ||
          !Follows(index.starts) || !Follows(index.starts + 1)) {
        return false;
      }
    }
    if (!Follows(kSectionTreeStarts)) return false;
    for (int k = 1; k < kSectionTreeArea; ++k) {
      if (!Fits(k)) return false;
    }
    if (position_[kSectionTreeArea] > body_size_) return Fail("the file ends inside section 14");
    size_[kSectionTreeArea] = body_size_ - position_[kSectionTreeArea];
    return true;
  }

  bool CheckPairs(int keys_section, int count, const char* table) {
    const uint8_t* keys = At(keys_section);
    const uint8_t* values = At(keys_section + 1);
    for (int i = 0; i < count; ++i) {
      const uint16_t key = LoadLe16(keys + 2 * i), value = LoadLe16(values + 2 * i);
      if (key >= kSememeCount || value >= kSememeCount) {
        return Fail("pair %d of the %s pair table names a sememe beyond %d", i, table,
                    kSememeCount - 1);
      }
      if (i > 0 && key < LoadLe16(keys + 2 * (i - 1))) {
        return Fail("the keys of the %s pair table are not in ascending order at pair %d", table,
                    i);
      }
    }
    return true;
  }

  // A start table (entries 0 to last) and its postings: prefix sums from 0, each run of ids
  // within 1 to RecordCount and ascending.
  bool CheckIndex(int starts, int64_t last, const char* index) {
    if (Entry(starts, 0) != 0) return Fail("the %s start table does not begin with 0", index);
    for (int64_t k = 1; k <= last; ++k) {
      if (Entry(starts, k) < Entry(starts, k - 1)) {
        return Fail("the %s start table decreases at entry %lld", index, static_cast<long long>(k));
      }
    }
    const int postings = starts + 1;
    for (int64_t k = 0; k < last; ++k) {
      const int64_t begin = Entry(starts, k), end = Entry(starts, k + 1);
      for (int64_t p = begin; p < end; ++p) {
        const int32_t id = Entry(postings, p);
        if (id < 1 || id > record_count_) {
          return Fail("the %s postings hold the id %d, outside 1 to %d", index, id, record_count_);
        }
        if (p > begin && id < Entry(postings, p - 1)) {
          return Fail("run %lld of the %s postings is not in ascending order",
                      static_cast<long long>(k), index);
        }
      }
    }
    return true;
  }

  bool CheckRecords() {
    const uint8_t* area = At(kSectionRecordArea);
    const int64_t area_size = size_[kSectionRecordArea];
    if (Entry(kSectionRecordOffsets, 0) != 0) return Fail("record offset entry 0 is not 0");
    int64_t offset = 0;
    for (int32_t id = 1; id <= record_count_; ++id) {
      if (offset >= area_size) {
        return Fail("the record area ends after %d of %d records", id - 1, record_count_);
      }
      const uint8_t* record = area + offset;
      const int length = record[0];
      if (length <= kRecordHead) return Fail("record %d is shorter than 12 bytes", id);
      if (length > area_size - offset) return Fail("record %d runs past the record area", id);
      if (Entry(kSectionRecordOffsets, id) != offset) {
        return Fail("record offset entry %d is not the offset of record %d", id, id);
      }
      if (LoadLe32(record + 1) != id)
        return Fail("record %d holds the NO %d", id, LoadLe32(record + 1));
      int previous_end = kRecordHead;
      for (int b = 5; b <= 10; ++b) {
        if (record[b] < previous_end)
          return Fail("the field ends of record %d are out of order", id);
        previous_end = record[b];
      }
      if (record[10] >= length) return Fail("record %d has no room for its DEF", id);
      if (!CheckDef(id, record + record[10], length - record[10])) return false;
      offset += length;
    }
    if (offset != area_size) return Fail("the record area goes on after record %d", record_count_);
    return true;
  }

  // An encoded DEF of room bytes (to the end of its record).
  bool CheckDef(int32_t id, const uint8_t* def, int room) {
    const uint8_t header = def[0];
    if ((header & 0x30) != 0) return Fail("the DEF header of record %d has bits 4-5 set", id);
    const int items = header & 0x0F;
    if (items == 0) return Fail("the DEF of record %d has no items", id);
    if (1 + 4 * items > room) return Fail("the DEF items of record %d run past its end", id);
    for (int k = 0; k < items; ++k) {
      const uint8_t* item = def + 1 + 4 * k;
      if (item[0] >= kRoleCount) return Fail("the DEF of record %d names the role %d", id, item[0]);
      const uint16_t sememe = LoadLe16(item + 2);
      if (sememe >= kSememeCount && sememe != kPlaceholderSememe) {
        return Fail("the DEF of record %d names the sememe %d", id, sememe);
      }
    }
    const int form = header & 0xC0;
    if (form == 0x80 || form == 0xC0) {
      const int extra = 1 + 4 * items;
      if (std::memchr(def + extra, 0, static_cast<size_t>(room - extra)) == nullptr) {
        return Fail("the extra DEF text of record %d has no NUL inside the record", id);
      }
    }
    return true;
  }

  bool CheckTrees() {
    const uint8_t* area = At(kSectionTreeArea);
    const int64_t area_size = size_[kSectionTreeArea];
    int64_t p = 0;
    for (int t = 0; t < kTreeCount; ++t) {
      const int64_t start = p;
      if (Entry(kSectionTreeStarts, t) != start) {
        return Fail("tree start entry %d is not the start of tree %d", t, t);
      }
      for (;;) {
        // The writer finds each tree's end within this many bytes; a longer tree could not
        // be written back.
        if (p - start >= kMaxTreeBytes) return Fail("tree %d does not end within 102400 bytes", t);
        if (p >= area_size) return Fail("the file ends inside tree %d", t);
        const uint8_t depth = area[p];
        if (depth == kTreeEnd) break;
        if (depth > kMaxTreeDepth) return Fail("a node of tree %d has the depth %d", t, depth);
        if (area_size - p < 2) return Fail("the file ends inside tree %d", t);
        const uint8_t length = area[p + 1];
        if (length == 0 || length == kTreeEnd) {
          return Fail("a node of tree %d has the text length %d", t, length);
        }
        if (length > area_size - p - 2) return Fail("the file ends inside tree %d", t);
        const uint8_t* text = area + p + 2;
        if (text[length - 1] != 0) return Fail("a node text of tree %d does not end with NUL", t);
        if (std::memchr(text, kTreeEnd, length) != nullptr) {
          return Fail("a node text of tree %d holds a 0xFF byte", t);
        }
        p += 2 + length;
      }
      ++p;
    }
    if (p != area_size) return Fail("the file goes on after the eleventh tree");
    return true;
  }

  const uint8_t* image_;
  size_t file_size_;
  char* rule_;
  size_t rule_size_;
  const uint8_t* body_ = nullptr;
  int64_t body_size_ = 0;
  int32_t record_count_ = 0;
  int value_pairs_ = 0, head_pairs_ = 0;
  int64_t position_[kImageSections + 1] = {};
  int64_t size_[kImageSections + 1] = {};
};

}  // namespace

bool CheckIndexImage(const uint8_t* image, size_t size, char* rule, size_t rule_size) {
  return ImageChecker(image, size, rule, rule_size).Check();
}

}  // namespace veltra
