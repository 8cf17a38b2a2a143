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

#include "files/name_tables.h"

namespace veltra {

enum class Field { kWC, kGC, kEC, kWE, kGE, kEE, kDEF };

// Field of the packed record at record, without a cursor: a text field into a
// kFieldBufferSize buffer, or the decoded DEF into a kDefTextSize buffer.
char* ReadRecordField(const NameTables& names, const uint8_t* record, Field field, char* buffer);

class RecordCursor {
 public:
  // Binds the cursor to the engine's RecordArea field (not its value) and name tables.
  void Init(uint8_t* const* area, const SememeNameTable* sememes, const RoleNameTable* roles);

  // Moves to the record at offset unless it is marked (negative NO); a refused move, and any
  // move while no record area is attached, changes nothing.
  bool MoveTo(int32_t offset);
  bool Rewind() { return MoveTo(0); }
  bool MoveNext() { return MoveTo(offset_ + length_); }

  int32_t GetNo() const { return no_; }
  int32_t offset() const { return offset_; }
  uint8_t length() const { return length_; }
  char* GetNoText(char* buffer) const;

  // A text field (buffer kFieldBufferSize) or the DEF text (buffer kDefTextSize).
  char* GetField(Field field, char* buffer) const;
  // The same for the record at offset, marked or not; the cursor does not move.
  char* GetFieldAt(int32_t offset, Field field, char* buffer) const;
  const uint8_t* GetEncodedDef() const;
  const uint8_t* GetEncodedDefAt(int32_t offset) const;
  // Copies (n mod 256) bytes from the record area at offset and a NUL.
  char* CopyField(char* buffer, int32_t offset, int n) const;

  NameTables names() const { return NameTables{sememes_, roles_}; }

 private:
  uint8_t* const* area_ = nullptr;
  const SememeNameTable* sememes_ = nullptr;
  const RoleNameTable* roles_ = nullptr;
  int32_t offset_ = 0;
  uint8_t length_ = 0;
  int32_t no_ = 0;
  uint8_t gc_end_ = 0;
  uint8_t wc_end_ = 0;
  uint8_t ec_end_ = 0;
  uint8_t we_end_ = 0;
  uint8_t ge_end_ = 0;
  uint8_t ee_end_ = 0;
};

}  // namespace veltra
