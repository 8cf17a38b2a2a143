// temp_units.h: the store of staged units awaiting a commit, and their operation words.
//
// Each unit is kept in its stored form: a 16-bit little-endian length L, then L bytes of the
// host's text, whose bytes 4 to 9 (the six digits after "NO.=") hold the operation word
// "APPEND", "MODIFY" or "DELETE" (a unit superseded by a later edit of its record). Units lie
// back to back in staging order; ids[k] is the number the NO. line of unit k held.
//
// The arrays grow geometrically, so staging costs time in proportion to the bytes staged.
// latest[id] and previous[k] chain the units of each record id from the newest back, so a
// modify or delete supersedes the earlier units of its record without scanning the store.
#pragma once

#include <cstdint>
#include <vector>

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

// Allocated as a one-element array: the engine releases it with delete[] like its other
// owned buffers.
struct TempUnitStore {
  std::vector<int32_t> ids;       // per unit: the id read from its NO. line
  std::vector<uint32_t> offsets;  // per unit: where its stored form starts in units
  std::vector<int32_t> previous;  // per unit: the earlier unit with the same id, or -1
  std::vector<int32_t> latest;    // per record id 0 to RecordCount: its newest unit, or -1
  std::vector<uint8_t> units;     // stored forms, back to back
};

}  // namespace veltra
