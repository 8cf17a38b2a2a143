// index_image_check.cc: the checker that every index image passes before it is used.
//
// The searches, the record cursor and the tree walks use the image in place and trust it, so
// every rule they rely on is checked here once, each part in one linear pass. Once the layout
// holds, the parts (the two pair tables, the three indexes, the records in slices, the trees)
// do not depend on each other, and the rule reported for a file that breaks several is the
// one a check of the parts in turn meets first. A check reads the whole file once: it is bound
// by memory more than by work, and runs on the caller's thread.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "files/index_image_format.h"

namespace veltra {
namespace {

// The first rule a part breaks; empty while it holds.
class Verdict {
 public:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    rule_ = text;
    return false;
  }
  bool failed() const { return !rule_.empty(); }
  const std::string& rule() const { return rule_; }

 private:
  std::string rule_;
};

// Records per slice of the record check.
constexpr int32_t kRecordsPerSlice = 8192;

class ImageChecker {
 public:
  ImageChecker(const uint8_t* image, size_t size) : image_(image), file_size_(size) {}

  // The rule the image breaks, or empty.
  std::string Check() {
    if (file_size_ < static_cast<size_t>(kImageHeaderBytes)) {
      return "the file is shorter than its 120-byte header";
    }
    body_ = image_ + kImageHeaderBytes;
    body_size_ = static_cast<int64_t>(file_size_ - kImageHeaderBytes);
    Verdict layout;
    if (!CheckLayout(&layout)) return layout.rule();

    // The parts, in the order their rules are reported.
    const int32_t slices =
        std::max<int32_t>(1, (record_count_ + kRecordsPerSlice - 1) / kRecordsPerSlice);
    enum { kValuePairs, kHeadPairs, kSememeRole, kChars, kWordKeys, kTrees, kFirstSlice };
    std::vector<Verdict> verdicts(static_cast<size_t>(kFirstSlice + slices));
    for (int part = 0; part < static_cast<int>(verdicts.size()); ++part) {
      Verdict* v = &verdicts[static_cast<size_t>(part)];
      switch (part) {
        case kValuePairs:
          CheckPairs(v, kSectionValuePairKeys, value_pairs_, "value");
          break;
        case kHeadPairs:
          CheckPairs(v, kSectionHeadPairKeys, head_pairs_, "head");
          break;
        case kSememeRole:
          CheckIndex(v, kSectionSememeRoleStarts, kPairCount - 1, "sememe-role");
          break;
        case kChars:
          CheckIndex(v, kSectionCharStarts, kCharCodeCount - 1, "character");
          break;
        case kWordKeys:
          CheckIndex(v, kSectionWordKeyStarts, kWordKeyLast, "word-key");
          break;
        case kTrees:
          CheckTrees(v);
          break;
        default: {
          const int32_t first = 1 + (part - kFirstSlice) * kRecordsPerSlice;
          CheckRecords(v, first, std::min(record_count_ + 1, first + kRecordsPerSlice));
        }
      }
    }
    // The trees come last in that order.
    for (size_t part = 0; part < verdicts.size(); ++part) {
      if (part != kTrees && verdicts[part].failed()) return verdicts[part].rule();
    }
    return verdicts[kTrees].rule();
  }

 private:
  int32_t Word(int w) const { return LoadLe32(image_ + 4 * w); }
  const uint8_t* At(int section) const { return body_ + position_[section]; }
  int32_t Entry(int section, int64_t i) const { return LoadLe32(At(section) + 4 * i); }

  // Section k + 1 starts where section k ends.
  bool Follows(Verdict* v, int k) {
    if (position_[k + 1] != position_[k] + size_[k]) {
      return v->Fail("section %d is at position %lld, not where section %d ends (%lld)", k + 1,
                     static_cast<long long>(position_[k + 1]), k,
                     static_cast<long long>(position_[k] + size_[k]));
    }
    return true;
  }

  bool Fits(Verdict* v, int k) {
    if (position_[k] > body_size_ || size_[k] > body_size_ - position_[k]) {
      return v->Fail("the file ends inside section %d", k);
    }
    return true;
  }

  // A postings section is sized by the last used entry of its start table.
  bool SizeFromStarts(Verdict* v, int starts, int64_t last) {
    const int32_t total = Entry(starts, last);
    if (total < 0) {
      return v->Fail("entry %lld of section %d is negative", static_cast<long long>(last), starts);
    }
    size_[starts + 1] = 4 * static_cast<int64_t>(total);
    return true;
  }

  bool CheckLayout(Verdict* v) {
    record_count_ = Word(kWordRecordCount);
    if (record_count_ < 0 || record_count_ > kMaxRecordCount) {
      return v->Fail("the record count %d is outside 0 to %d", record_count_, kMaxRecordCount);
    }
    const int32_t value = Word(kWordValuePairCount), head = Word(kWordHeadPairCount);
    if (value < 0 || value > 0xFFFF) {
      return v->Fail("the value pair count %d is outside 0 to 65535", value);
    }
    if (head < 0 || head > 0xFFFF) {
      return v->Fail("the head pair count %d is outside 0 to 65535", head);
    }
    value_pairs_ = value;
    head_pairs_ = head;
    for (int k = 1; k <= kImageSections; ++k) position_[k] = Word(kWordFirstPosition - 1 + k);
    if (position_[1] != 0) return v->Fail("section 1 is not at position 0");
    size_[kSectionValuePairKeys] = size_[kSectionValuePairValues] = 2 * int64_t{value} + 2;
    size_[kSectionHeadPairKeys] = size_[kSectionHeadPairValues] = 2 * int64_t{head} + 2;
    size_[kSectionRecordOffsets] = 4 * int64_t{record_count_} + 4;
    for (int k = 1; k <= kSectionRecordOffsets; ++k) {
      if (!Follows(v, k)) return false;
    }
    // The record area is as long as its records; the walk below holds it to that.
    size_[kSectionRecordArea] = position_[kSectionSememeRoleStarts] - position_[kSectionRecordArea];
    if (size_[kSectionRecordArea] < 0) return v->Fail("section 7 starts before section 6");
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
      if (!Fits(v, index.starts) || !SizeFromStarts(v, index.starts, index.last) ||
          !Follows(v, index.starts) || !Follows(v, index.starts + 1)) {
        return false;
      }
    }
    if (!Follows(v, kSectionTreeStarts)) return false;
    for (int k = 1; k < kSectionTreeArea; ++k) {
      if (!Fits(v, k)) return false;
    }
    if (position_[kSectionTreeArea] > body_size_) {
      return v->Fail("the file ends inside section 14");
    }
    size_[kSectionTreeArea] = body_size_ - position_[kSectionTreeArea];
    return true;
  }

  bool CheckPairs(Verdict* v, int keys_section, int count, const char* table) {
    const uint8_t* keys = At(keys_section);
    const uint8_t* values = At(keys_section + 1);
    for (int i = 0; i < count; ++i) {
      const uint16_t key = LoadLe16(keys + 2 * i), value = LoadLe16(values + 2 * i);
      if (key >= kSememeCount || value >= kSememeCount) {
        return v->Fail("pair %d of the %s pair table names a sememe beyond %d", i, table,
                       kSememeCount - 1);
      }
      if (i > 0 && key < LoadLe16(keys + 2 * (i - 1))) {
        return v->Fail("the keys of the %s pair table are not in ascending order at pair %d", table,
                       i);
      }
    }
    return true;
  }

  // A start table (entries 0 to last) and its postings: prefix sums from 0, each run of ids
  // within 1 to RecordCount and ascending.
  bool CheckIndex(Verdict* v, int starts, int64_t last, const char* index) {
    const uint8_t* table = At(starts);
    if (LoadLe32(table) != 0) return v->Fail("the %s start table does not begin with 0", index);
    for (int64_t k = 1; k <= last; ++k) {
      if (LoadLe32(table + 4 * k) < LoadLe32(table + 4 * (k - 1))) {
        return v->Fail("the %s start table decreases at entry %lld", index,
                       static_cast<long long>(k));
      }
    }
    // The runs cover the postings back to back, so one pass over the postings checks them
    // all: every id in range, and no id below the one before it but where a run begins.
    const uint8_t* postings = At(starts + 1);
    const int64_t total = LoadLe32(table + 4 * last);
    int64_t k = 0;  // the run that holds position p
    int64_t run_end = LoadLe32(table + 4);
    int32_t previous = 0;
    for (int64_t p = 0; p < total; ++p) {
      const int32_t id = LoadLe32(postings + 4 * p);
      while (p >= run_end) {
        ++k;
        run_end = LoadLe32(table + 4 * (k + 1));
        previous = 0;
      }
      // Unsigned: an id below 1 wraps beyond every record count.
      if (static_cast<uint32_t>(id) - 1u >= static_cast<uint32_t>(record_count_)) {
        return v->Fail("the %s postings hold the id %d, outside 1 to %d", index, id, record_count_);
      }
      if (id < previous) {
        return v->Fail("run %lld of the %s postings is not in ascending order",
                       static_cast<long long>(k), index);
      }
      previous = id;
    }
    return true;
  }

  // Records first to last - 1, from the offset of first. The slice that ends before the last
  // record also takes the next record's first steps, up to its offset entry, as a walk over
  // all records would: the next slice starts from that entry.
  bool CheckRecords(Verdict* v, int32_t first, int32_t last) {
    const uint8_t* area = At(kSectionRecordArea);
    const int64_t area_size = size_[kSectionRecordArea];
    const uint8_t* offsets = At(kSectionRecordOffsets);
    if (first == 1 && LoadLe32(offsets) != 0) return v->Fail("record offset entry 0 is not 0");
    int64_t offset = first == 1 ? 0 : LoadLe32(offsets + 4 * static_cast<int64_t>(first));
    if (offset < 0) return v->Fail("record offset entry %d is negative", first);
    for (int32_t id = first; id < last; ++id) {
      if (!CheckRecordPlace(v, area, area_size, offsets, id, offset)) return false;
      const uint8_t* record = area + offset;
      const int length = record[0];
      if (LoadLe32(record + 1) != id)
        return v->Fail("record %d holds the NO %d", id, LoadLe32(record + 1));
      int previous_end = kRecordHead;
      for (int b = 5; b <= 10; ++b) {
        if (record[b] < previous_end) {
          return v->Fail("the field ends of record %d are out of order", id);
        }
        previous_end = record[b];
      }
      if (record[10] >= length) return v->Fail("record %d has no room for its DEF", id);
      if (!CheckDef(v, id, record + record[10], length - record[10])) return false;
      offset += length;
    }
    if (last <= record_count_) {
      return CheckRecordPlace(v, area, area_size, offsets, last, offset);
    }
    if (offset != area_size) {
      return v->Fail("the record area goes on after record %d", record_count_);
    }
    return true;
  }

  // Record id lies at offset inside the area, as its offset entry says.
  bool CheckRecordPlace(Verdict* v, const uint8_t* area, int64_t area_size, const uint8_t* offsets,
                        int32_t id, int64_t offset) {
    if (offset >= area_size) {
      return v->Fail("the record area ends after %d of %d records", id - 1, record_count_);
    }
    const int length = area[offset];
    if (length <= kRecordHead) return v->Fail("record %d is shorter than 12 bytes", id);
    if (length > area_size - offset) return v->Fail("record %d runs past the record area", id);
    if (LoadLe32(offsets + 4 * static_cast<int64_t>(id)) != offset) {
      return v->Fail("record offset entry %d is not the offset of record %d", id, id);
    }
    return true;
  }

  // An encoded DEF of room bytes (to the end of its record).
  bool CheckDef(Verdict* v, int32_t id, const uint8_t* def, int room) {
    const uint8_t header = def[0];
    if ((header & 0x30) != 0) return v->Fail("the DEF header of record %d has bits 4-5 set", id);
    const int items = header & 0x0F;
    if (items == 0) return v->Fail("the DEF of record %d has no items", id);
    if (1 + 4 * items > room) return v->Fail("the DEF items of record %d run past its end", id);
    for (int k = 0; k < items; ++k) {
      const uint8_t* item = def + 1 + 4 * k;
      if (item[0] >= kRoleCount) {
        return v->Fail("the DEF of record %d names the role %d", id, item[0]);
      }
      const uint16_t sememe = LoadLe16(item + 2);
      if (sememe >= kSememeCount && sememe != kPlaceholderSememe) {
        return v->Fail("the DEF of record %d names the sememe %d", id, sememe);
      }
    }
    const int form = header & 0xC0;
    if (form == 0x80 || form == 0xC0) {
      const int extra = 1 + 4 * items;
      if (std::memchr(def + extra, 0, static_cast<size_t>(room - extra)) == nullptr) {
        return v->Fail("the extra DEF text of record %d has no NUL inside the record", id);
      }
    }
    return true;
  }

  bool CheckTrees(Verdict* v) {
    const uint8_t* area = At(kSectionTreeArea);
    const int64_t area_size = size_[kSectionTreeArea];
    int64_t p = 0;
    for (int t = 0; t < kTreeCount; ++t) {
      const int64_t start = p;
      if (Entry(kSectionTreeStarts, t) != start) {
        return v->Fail("tree start entry %d is not the start of tree %d", t, t);
      }
      for (;;) {
        // The writer finds each tree's end within this many bytes; a longer tree could not
        // be written back.
        if (p - start >= kMaxTreeBytes) {
          return v->Fail("tree %d does not end within 102400 bytes", t);
        }
        if (p >= area_size) return v->Fail("the file ends inside tree %d", t);
        const uint8_t depth = area[p];
        if (depth == kTreeEnd) break;
        if (depth > kMaxTreeDepth) return v->Fail("a node of tree %d has the depth %d", t, depth);
        if (area_size - p < 2) return v->Fail("the file ends inside tree %d", t);
        const uint8_t length = area[p + 1];
        if (length == 0 || length == kTreeEnd) {
          return v->Fail("a node of tree %d has the text length %d", t, length);
        }
        if (length > area_size - p - 2) return v->Fail("the file ends inside tree %d", t);
        const uint8_t* text = area + p + 2;
        if (text[length - 1] != 0) {
          return v->Fail("a node text of tree %d does not end with NUL", t);
        }
        if (std::memchr(text, kTreeEnd, length) != nullptr) {
          return v->Fail("a node text of tree %d holds a 0xFF byte", t);
        }
        p += 2 + length;
      }
      ++p;
    }
    if (p != area_size) return v->Fail("the file goes on after the eleventh tree");
    return true;
  }

  const uint8_t* image_;
  size_t file_size_;
  const uint8_t* body_ = nullptr;
  int64_t body_size_ = 0;
  int32_t record_count_ = 0;
  int value_pairs_ = 0, head_pairs_ = 0;
  int64_t position_[kImageSections + 1] = {};
  int64_t size_[kImageSections + 1] = {};
};

}  // namespace

bool CheckIndexImage(const uint8_t* image, size_t size, char* rule, size_t rule_size) {
  const std::string broken = ImageChecker(image, size).Check();
  if (broken.empty()) return true;
  std::snprintf(rule, rule_size, "%s", broken.c_str());
  return false;
}

}  // namespace veltra
