// limits.h: the fixed sizes of the dictionary's tables and formats.
#pragma once

#include <cstdint>

namespace veltra {

constexpr int kSememeCount = 1610;  // slots of SememeNames
constexpr int kSememeSlot = 36;     // bytes per sememe name, NUL included
constexpr int kRoleCount = 73;      // slots of RoleNames; slot 0 is the empty role
constexpr int kRoleSlot = 20;       // bytes per role name, NUL included
constexpr int kKeySememeCount = 19;

constexpr int kPairCount = kSememeCount * kRoleCount;  // sememe-role cells, 117530
constexpr int kCharCodeCount = 65535;                  // CharStarts entries
constexpr int kWordKeyStartsSize = 27500;              // WordKeyStarts entries in the file
constexpr int kWordKeyLast = 27483;                    // last WordKeyStarts entry in use
constexpr int kTreeCount = 11;
constexpr int kTreeStartSlots = 16;
constexpr int kTreeDepths = 16;
constexpr int kTreeTextSize = 1048576;  // drawing buffer, NUL included
constexpr uint8_t kTreeEnd = 0xFF;      // the byte that ends a tree

constexpr uint16_t kPlaceholderSememe = 4095;  // "<>" in an encoded item
constexpr uint16_t kNotFound16 = 0xFFFF;

constexpr int kMaxHits = 4500;               // ids of a HitList, candidate limit
constexpr int kGroupIds = 255;               // ids of a HitGroup
constexpr int kMaxGroups = 4500;             // groups one DEF or relative search writes
constexpr int kMaxRecordLength = 255;        // a PackedRecord, length byte included
constexpr int kRecordHead = 11;              // length, NO, six end bytes
constexpr int32_t kMaxRecordCount = 999999;  // NO has six digits
constexpr int kFieldBufferSize = 256;        // any text field of a record, NUL included
constexpr int kMaxDefItems = 15;             // item count of an encoded DEF
constexpr int kExtraTextSize = 64;           // extra text of an encoded DEF, NUL included
constexpr int kDefTextSize = 1280;  // longest decodable DEF text of a stored record, NUL included
constexpr int kItemBufferSize = 4096;  // host buffer of VGetItem
constexpr int kMaxUnitLength = kItemBufferSize - 1;

// Marks in the NO field of a record (and operation values of VSaveTempUnit).
constexpr int32_t kNoDeleted = -1;
constexpr int32_t kNoModified = INT32_MIN;

}  // namespace veltra
