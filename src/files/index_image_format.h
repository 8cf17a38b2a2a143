// index_image_format.h: the layout of the index image Veltra.idx and its checker.
//
// All integers are little-endian. A 120-byte header of 30 signed 32-bit words is followed by
// 14 sections back to back, without padding (so the tables after the record area are not
// aligned). n = RecordCount, v = ValuePairCount, h = HeadPairCount.
//
// Header:
//
//   OFFSET  SIZE  CONTENT
//   0       4     RecordCount, 0 to 999999
//   4       4     ValuePairCount, 0 to 65535
//   8       4     HeadPairCount, 0 to 65535
//   12      4     number of trees, written as 11, not read
//   16      24    words 4 to 9: written as 0, not read
//   40      56    words 10 to 23: position of section 1 to 14, counted from byte 120
//   96      24    words 24 to 29: written as 0, not read
//
// Sections, in file order:
//
//   #   CONTENT                 SIZE                          CONTENT RULES
//   1   ValuePairKeys     u16   2v + 2                        keys < 1610, non-decreasing
//   2   ValuePairValues   u16   2v + 2                        values < 1610
//   3   HeadPairKeys      u16   2h + 2                        as section 1
//   4   HeadPairValues    u16   2h + 2                        as section 2
//   5   RecordOffsets     i32   4n + 4                        entry 0 is 0; entry id is the
//                                                             offset of record id
//   6   RecordArea        bytes the n records                 PackedRecords back to back,
//                                                             record id has NO id
//   7   SememeRoleStarts  i32   470120 (117530 entries)       prefix sums, entry 0 is 0
//   8   SememeRolePostings i32  4 x SememeRoleStarts[117529]  ids 1..n, ascending per run
//   9   CharStarts        i32   262140 (65535 entries)        as section 7
//   10  CharPostings      i32   4 x CharStarts[65534]         as section 8
//   11  WordKeyStarts     i32   110000 (27500 entries)        entries 0..27483 as section 7
//   12  WordKeyPostings   i32   4 x WordKeyStarts[27483]      as section 8
//   13  TreeStarts        i32   44 (11 entries)               entry t is the start of tree t
//   14  TreeArea          bytes 11 trees, to the 11th 0xFF    see below
//
// A tree is a run of nodes ended by one 0xFF byte. A node is a depth byte (0 to 15), a
// length byte (1 to 254) and that many text bytes, the last one a NUL; no byte of the tree
// area but the eleven ends is 0xFF, and each tree with its end byte lies within 102400 bytes.
// Each record of section 6 has length >= 12, end bytes 5..10 non-decreasing from 11 and byte
// 10 below the length, and an encoded DEF of 1 to 15 items that fits the record (see
// records/def_codec.h): header bits 4-5 zero, role indexes <= 72, sememe indexes < 1610 or
// 4095, and in the forms 0x80 and 0xC0 a NUL-terminated extra text inside the record.
//
// The file is exactly 120 bytes plus the sizes of its sections.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limits.h"

namespace veltra {

constexpr char kIndexFile[] = "Veltra.idx";

constexpr int kImageHeaderBytes = 120;
constexpr int kImageSections = 14;
constexpr int kWordRecordCount = 0;
constexpr int kWordValuePairCount = 1;
constexpr int kWordHeadPairCount = 2;
constexpr int kWordTreeCount = 3;
constexpr int kWordFirstPosition = 10;  // word 9 + k is the position of section k

// Section numbers, as in the table above.
enum ImageSection {
  kSectionValuePairKeys = 1,
  kSectionValuePairValues,
  kSectionHeadPairKeys,
  kSectionHeadPairValues,
  kSectionRecordOffsets,
  kSectionRecordArea,
  kSectionSememeRoleStarts,
  kSectionSememeRolePostings,
  kSectionCharStarts,
  kSectionCharPostings,
  kSectionWordKeyStarts,
  kSectionWordKeyPostings,
  kSectionTreeStarts,
  kSectionTreeArea,
};

constexpr int64_t kSememeRoleStartsBytes = 470120;
constexpr int64_t kCharStartsBytes = 262140;
constexpr int64_t kWordKeyStartsBytes = 110000;
constexpr int64_t kTreeStartsBytes = 44;
constexpr int64_t kMaxTreeBytes = 102400;  // one tree with its end byte
constexpr int kMaxTreeDepth = 15;

// Section positions are 32-bit, so no valid image is longer than this; longer files are
// refused before they are read.
constexpr int64_t kMaxImageBytes = int64_t{kImageHeaderBytes} + INT32_MAX + 11 * kMaxTreeBytes;

// Checks every rule above on an image of size bytes. Returns true when the image is valid;
// otherwise writes one line naming the broken rule into rule (rule_size bytes). Linear in the
// size of the image, and reads nothing outside it.
bool CheckIndexImage(const uint8_t* image, size_t size, char* rule, size_t rule_size);

}  // namespace veltra
