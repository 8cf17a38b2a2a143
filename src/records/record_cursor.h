// record_cursor.h: the packed record format and the cursor that reads it.
//
// PackedRecord, from its first byte (the 4-byte integer is little-endian):
//
//   OFFSET  SIZE  CONTENT
//   0       1     total length of the record, at most 255
//   1       4     NO: the record id; -1 deleted, 0x80000000 modified, 0 appended (commit only)
//   5..10   1     end offsets of W_C, G_C, E_C, W_E, G_E, E_E (E_E's end starts the DEF)
//   11      ...   W_C G_C E_C W_E G_E E_E back to back, then the encoded DEF to the end
//
// Records lie back to back in the record area in id order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "files/name_tables.h"
#include "records/record_set.h"

namespace veltra {

enum class Field { kWC, kGC, kEC, kWE, kGE, kEE, kDEF };

// Field of the packed record at record, without a cursor: a text field into a
// kFieldBufferSize buffer, or the decoded DEF into a kDefTextSize buffer.
char* ReadRecordField(const NameTables& names, const uint8_t* record, Field field, char* buffer);

// A text field (not the DEF) of the packed record at record, in place: the bytes
// ReadRecordField would copy, up to the first NUL among them.
inline std::string_view RecordText(const uint8_t* record, Field field) {
  const int k = static_cast<int>(field);
  const int start = k == 0 ? kRecordHead : record[5 + k - 1];
  const auto n = static_cast<uint8_t>(record[5 + k] - start);
  const auto* text = reinterpret_cast<const char*>(record + start);
  const void* nul = std::memchr(text, 0, n);
  return std::string_view(text, nul != nullptr ? static_cast<const char*>(nul) - text : n);
}

// The encoded DEF of the packed record at record: from its start to the record's end.
inline std::string_view RecordEncodedDef(const uint8_t* record) {
  return std::string_view(reinterpret_cast<const char*>(record + record[10]),
                          record[0] > record[10] ? record[0] - record[10] : 0);
}

// Walks the records of one record area. A cursor is a few bytes and is made for the call that
// walks with it, so that readers never share a position.
class RecordCursor {
 public:
  RecordCursor() = default;
  // Reads the records of area (null: every move is refused), decoding DEFs with names; marks,
  // when given, make the records marked there read as marked.
  RecordCursor(const uint8_t* area, NameTables names, const RecordMarks* marks = nullptr)
      : area_(area), names_(names), marks_(marks) {}

  // Moves to the record at offset unless it reads as marked (a negative NO); a refused move,
  // and any move while there is no record area, changes nothing.
  bool MoveTo(int32_t offset);
  bool Rewind() { return MoveTo(0); }
  bool MoveNext() { return MoveTo(offset_ + length_); }

  int32_t GetNo() const { return no_; }
  int32_t offset() const { return offset_; }
  uint8_t length() const { return length_; }
  const uint8_t* record() const { return area_ + offset_; }
  char* GetNoText(char* buffer) const;

  // A text field (buffer kFieldBufferSize) or the DEF text (buffer kDefTextSize).
  char* GetField(Field field, char* buffer) const;
  // The same for the record at offset, marked or not; the cursor does not move.
  char* GetFieldAt(int32_t offset, Field field, char* buffer) const;
  const uint8_t* GetEncodedDef() const;
  const uint8_t* GetEncodedDefAt(int32_t offset) const;
  // Copies (n mod 256) bytes from the record area at offset and a NUL.
  char* CopyField(char* buffer, int32_t offset, int n) const;

  NameTables names() const { return names_; }

 private:
  const uint8_t* area_ = nullptr;
  NameTables names_;
  const RecordMarks* marks_ = nullptr;
  int32_t offset_ = 0;
  uint8_t length_ = 0;
  int32_t no_ = 0;
  uint8_t ends_[6] = {};  // end offsets of W_C, G_C, E_C, W_E, G_E, E_E
};

}  // namespace veltra
