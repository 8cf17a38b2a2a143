// record_set.h: the records a reader walks, and the marks staged over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/le_bytes.h"
#include "engine/limits.h"

namespace veltra {

// A record area (PackedRecords back to back, see record_cursor.h), its offset table of
// count + 1 entries and the number of records: ids run from 1 to count.
struct RecordSet {
  const uint8_t* area = nullptr;
  Int32View offsets;
  int32_t count = 0;

  const uint8_t* At(int32_t id) const { return area + offsets[static_cast<size_t>(id)]; }
  // The NO stored in record id.
  int32_t StoredNo(int32_t id) const { return LoadLe32(At(id) + 1); }
};

// The records staged as deleted or modified, kept beside the records so that the records
// themselves are never written. A loaded record stores its id as its NO; while marked it reads
// as the NO of its mark (kNoDeleted, kNoModified), exactly as if the mark were stored in it.
class RecordMarks {
 public:
  // The NO a record that stores `stored` reads as.
  int32_t NoOf(int32_t stored) const {
    if (stored <= 0 || static_cast<size_t>(stored) >= marks_.size()) return stored;
    switch (marks_[static_cast<size_t>(stored)]) {
      case kDeleted:
        return kNoDeleted;
      case kModified:
        return kNoModified;
      default:
        return stored;
    }
  }

  // Makes the table for records 1 to count, so that marking cannot fail. Throws
  // std::bad_alloc.
  void Reserve(int32_t count) {
    if (marks_.empty()) marks_.assign(static_cast<size_t>(count) + 1, kNone);
  }
  // Marks record id (1 to count) with no, kNoDeleted or kNoModified.
  void Mark(int32_t id, int32_t no, int32_t count) {
    Reserve(count);
    marks_[static_cast<size_t>(id)] = no == kNoDeleted ? kDeleted : kModified;
    any_ = true;
  }

  // Whether any record is marked.
  bool any() const { return any_; }
  void Clear() {
    std::vector<uint8_t>().swap(marks_);
    any_ = false;
  }

 private:
  enum : uint8_t { kNone, kDeleted, kModified };
  std::vector<uint8_t> marks_;  // per record id, once anything may be marked
  bool any_ = false;
};

}  // namespace veltra
