// def_codec.h: the encoded form of a DEF and its text form.
//
// Encoded DEF, from its first byte (the 2-byte integer is little-endian):
//
//   OFFSET   SIZE  CONTENT
//   0        1     header: bits 0-3 item count n; bits 4-5 zero; bits 6-7 form
//   1 + 4k   1     role index of item k (0: no role)
//   2 + 4k   1     symbol byte of item k: bit 7 "^", bits 0-6 the symbol character (0: none)
//   3 + 4k   2     sememe index of item k (4095: the placeholder "<>")
//   1 + 4n   ...   extra text and its NUL, only in the forms 0x80 and 0xC0
//
// Forms: 0x00 plain list; 0x40 list in braces; 0x80 extra text after the list, after a comma;
// 0xC0 extra text after the first item (read, never written).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/limits.h"
#include "files/name_tables.h"

namespace veltra {

constexpr int kFormPlain = 0;
constexpr int kFormBraces = -1;
constexpr int kFormExtraText = 1;
constexpr int kEncodeNameNotFound = -100;  // a role or sememe name is not in the tables
constexpr int kEncodeBeyondFormat = -101;  // the text cannot be held by the encoded form

// The encoder's working arrays.
struct DefItems {
  uint8_t count = 0;
  uint8_t roles[16] = {};
  uint8_t symbols[16] = {};
  uint16_t sememes[16] = {};
};

// Writes the DEF text of the encoded DEF into buffer (kDefTextSize bytes), NUL-terminated.
char* DecodeDef(const NameTables& names, const uint8_t* encoded, char* buffer);
// Whether DecodeDef would write text; stops decoding at the first difference.
bool DefTextEquals(const NameTables& names, const uint8_t* encoded, std::string_view text);

// Encodes text (length bytes, NUL-terminated, altered in place) into items and extra
// (kExtraTextSize bytes, zero-filled by the caller). Returns kFormBraces, kFormExtraText,
// kFormPlain, kEncodeNameNotFound or kEncodeBeyondFormat.
int EncodeDefItems(const NameTables& names, char* text, int length, DefItems* items, char* extra);

}  // namespace veltra
