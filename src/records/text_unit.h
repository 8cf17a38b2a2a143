// text_unit.h: the text unit, eight tagged lines, and its parser.
//
//   NO.=000042\r\n  W_C=...\r\n  G_C=...\r\n  E_C=...\r\n
//   W_E=...\r\n     G_E=...\r\n  E_E=...\r\n  DEF=...\r\n
//
// The parser takes the lines by position: it finds each line's "=" within 16 bytes of the
// previous line's end and its CR within 256 bytes of the value's start; the tags are not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/name_tables.h"

namespace veltra {

enum class UnitError {
  kNone,
  kBrokenLayout,   // no NO. line, or a line whose "=" or CR is not where it must be
  kRecordTooLong,  // the packed record would pass 255 bytes
  kNameNotFound,   // the DEF names a role or sememe not in the tables
  kBeyondFormat,   // the DEF cannot be encoded (more than 15 items, long extra text, ...)
};

// Parses length bytes of unit text into record (256 bytes) and stores its NO in *no.
UnitError ParseUnitChecked(const NameTables& names, const char* unit, size_t length,
                           uint8_t* record, int32_t* no);

// True when the unit's eight lines carry their tags in order ("NO.=", "W_C=", ... "DEF="),
// each ending with CR LF within length. The parser takes lines by position; the staging code
// also insists on the tags, so that every reader by tag sees the fields the parser saw.
bool HasTaggedLines(const char* unit, size_t length);

// Writes the encoded DEF of text (length bytes) into record from *running_length on, stores
// its start in byte 10 and advances *running_length.
UnitError AppendEncodedDef(const NameTables& names, uint8_t* record, int* running_length,
                           const char* text, int length);

// The value of the line with the four-character tag ("W_C=", "DEF=", ...) of a stored unit
// (16-bit length, then the text), copied into buffer (kFieldBufferSize) with a NUL.
char* UnitField(char* buffer, const uint8_t* unit, const char* tag);

}  // namespace veltra
