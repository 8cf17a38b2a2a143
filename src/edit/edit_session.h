// edit_session.h: the edits staged since the last commit: the staged units and the marks of the
// records they modify or delete, kept beside the loaded image, which is never written.
//
// Each unit is kept in its stored form: a 16-bit little-endian length L, then L bytes of the
// host's text, whose bytes 4 to 9 (the six digits after "NO.=") hold the operation word
// "APPEND", "MODIFY" or "DELETE" (a unit superseded by a later edit of its record). Units lie
// back to back in staging order; UnitId(k) is the number the NO. line of unit k held.
//
// The arrays grow geometrically, so staging costs time in proportion to the bytes staged. Each
// record id chains its units from the newest back, so a modify or delete supersedes the
// earlier units of its record without scanning the store.
#pragma once

#include <cstdint>
#include <vector>

#include "records/record_set.h"

namespace veltra {

// Operation words over bytes 4 to 9 of a stored unit's text.
inline constexpr char kWordAppend[] = "APPEND";
inline constexpr char kWordModify[] = "MODIFY";
inline constexpr char kWordDelete[] = "DELETE";
constexpr int kOpWordOffset = 4;  // in the text, after "NO.="
constexpr int kOpWordLength = 6;

// The NO a committed record takes from the operation word of its unit text: kNoModified for
// "MODIFY", 0 for "APPEND", kNoDeleted for anything else.
int32_t OpFromUnit(const char* text);

class EditSession {
 public:
  // Nothing staged and nothing marked.
  bool empty() const { return ids_.empty() && !marks_.any(); }
  int32_t unit_count() const { return static_cast<int32_t>(ids_.size()); }
  // 4 per unit plus its stored form (2 + length): what the units take in the stored layout.
  int32_t unit_bytes() const { return unit_bytes_; }
  // Unit k (0 to unit_count() - 1, staging order): its id, and its stored form. 0 and null
  // for any other k.
  int32_t UnitId(int k) const;
  const uint8_t* UnitAt(int k) const;
  // The newest unit staged for record id, or -1.
  int32_t LatestUnitOf(int32_t id) const;
  const RecordMarks& marks() const { return marks_; }

  // Make room for one more unit of length bytes, and for the marks of record_count records,
  // so that the staging that follows cannot fail halfway. They throw std::bad_alloc.
  void ReserveUnit(uint16_t length, int32_t record_count);
  void ReserveMarks(int32_t record_count) { marks_.Reserve(record_count); }
  // Marks record id (1 to record_count) with kNoDeleted or kNoModified.
  void Mark(int32_t id, int32_t no, int32_t record_count) { marks_.Mark(id, no, record_count); }
  // Writes "DELETE" over the earlier units of record id (never those of id 0).
  void SupersedeUnits(int32_t id);
  // Stores the unit with its operation word ("APPEND" or "MODIFY") over its NO. digits.
  void AppendUnit(const char* text, uint16_t length, int32_t id, bool modify);
  // Drops every unit and mark, releasing their memory.
  void Clear();

 private:
  std::vector<int32_t> ids_;       // per unit: the id read from its NO. line
  std::vector<uint32_t> offsets_;  // per unit: where its stored form starts in units_
  std::vector<int32_t> previous_;  // per unit: the earlier unit with the same id, or -1
  std::vector<int32_t> latest_;    // per record id 0 to the record count: newest unit, or -1
  std::vector<uint8_t> units_;     // stored forms, back to back
  int32_t unit_bytes_ = 0;
  RecordMarks marks_;
};

}  // namespace veltra
