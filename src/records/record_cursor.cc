// record_cursor.cc: walking and reading packed records.
#include "records/record_cursor.h"

#include <cstring>

#include "engine/le_bytes.h"
#include "records/def_codec.h"
#include "records/record_no.h"

namespace veltra {
namespace {

// Offsets in the head of a PackedRecord.
constexpr int kLengthByte = 0;
constexpr int kNoBytes = 1;
constexpr int kFirstEndByte = 5;  // end of W_C; the six end bytes follow in field order
constexpr int kDefStartByte = 10;

// Copies (n mod 256) bytes and a NUL: a field never passes the 255-byte record.
char* CopyBytes(char* buffer, const uint8_t* from, int n) {
  const size_t count = static_cast<uint8_t>(n);
  std::memcpy(buffer, from, count);
  buffer[count] = 0;
  return buffer;
}

// Span [start, end) of a text field from the six end bytes; W_C starts after the head.
void FieldSpan(const uint8_t ends[6], Field field, int* start, int* end) {
  const int k = static_cast<int>(field);
  *start = k == 0 ? kRecordHead : ends[k - 1];
  *end = ends[k];
}

}  // namespace

char* ReadRecordField(const NameTables& names, const uint8_t* record, Field field, char* buffer) {
  if (field == Field::kDEF) return DecodeDef(names, record + record[kDefStartByte], buffer);
  int start = 0, end = 0;
  FieldSpan(record + kFirstEndByte, field, &start, &end);
  return CopyBytes(buffer, record + start, end - start);
}

bool RecordCursor::MoveTo(int32_t offset) {
  if (area_ == nullptr) return false;
  const uint8_t* record = area_ + offset;
  const int32_t stored = LoadLe32(record + kNoBytes);
  const int32_t no = marks_ != nullptr ? marks_->NoOf(stored) : stored;
  if (no < 0) return false;
  offset_ = offset;
  length_ = record[kLengthByte];
  no_ = no;
  std::memcpy(ends_, record + kFirstEndByte, sizeof ends_);
  return true;
}

char* RecordCursor::GetNoText(char* buffer) const { return FormatNo(buffer, no_); }

char* RecordCursor::GetField(Field field, char* buffer) const {
  if (field == Field::kDEF) return DecodeDef(names_, GetEncodedDef(), buffer);
  int start = 0, end = 0;
  FieldSpan(ends_, field, &start, &end);
  return CopyField(buffer, offset_ + start, end - start);
}

char* RecordCursor::GetFieldAt(int32_t offset, Field field, char* buffer) const {
  return ReadRecordField(names_, area_ + offset, field, buffer);
}

const uint8_t* RecordCursor::GetEncodedDef() const { return area_ + offset_ + ends_[5]; }

const uint8_t* RecordCursor::GetEncodedDefAt(int32_t offset) const {
  const uint8_t* record = area_ + offset;
  return record + record[kDefStartByte];
}

char* RecordCursor::CopyField(char* buffer, int32_t offset, int n) const {
  return CopyBytes(buffer, area_ + offset, n);
}

}  // namespace veltra
