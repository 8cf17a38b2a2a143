// text_unit.cc: rendering records as text units and parsing units into packed records.
#include "records/text_unit.h"

#include <cstdio>
#include <cstring>

#include "engine/knowledge_base.h"
#include "engine/le_bytes.h"
#include "engine/messages.h"
#include "records/def_codec.h"
#include "records/record_no.h"

namespace veltra {
namespace {

constexpr size_t kNoSearch = 8;       // the NO. line's "=" lies within the first 8 bytes
constexpr size_t kTagSearch = 16;     // each later "=" within 16 bytes of the previous CR
constexpr size_t kValueSearch = 256;  // a value's CR within 256 bytes of its start
constexpr int kNoDigits = 6;

// Position of the first c in text[from, from + span), clipped to length; -1 if none.
long Find(const char* text, size_t length, size_t from, size_t span, char c) {
  if (from >= length) return -1;
  const size_t n = span < length - from ? span : length - from;
  const void* hit = std::memchr(text + from, c, n);
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - text;
}

// The value of the line whose "=" follows *pos within kTagSearch bytes; *pos moves to its CR.
bool NextValue(const char* unit, size_t length, size_t* pos, size_t* start, size_t* size) {
  // On the first call *pos stands at the NO digits, so in "000042\r\nW_C=" the "=" is 11 bytes on;
  // later it stands at a CR and the "=" of a tagged line is 5 bytes on.
  const long eq = Find(unit, length, *pos, kTagSearch, '=');
  if (eq < 0) return false;
  *start = static_cast<size_t>(eq) + 1;
  // The CR itself must lie within the span, so a value holds at most 255 bytes; an empty one gives
  // size 0.
  const long cr = Find(unit, length, *start, kValueSearch, '\r');
  if (cr < 0) return false;
  *size = static_cast<size_t>(cr) - *start;
  *pos = static_cast<size_t>(cr);
  return true;
}

}  // namespace

// Fills record from front to back: the NO, six values copied as they are, then the encoded DEF,
// with L as the next free byte. The total length goes into byte 0 last. After an error record may
// be partly written and *no already set, so both count only with kNone.
UnitError ParseUnitChecked(const NameTables& names, const char* unit, size_t length,
                           uint8_t* record, int32_t* no) {
  const long eq = Find(unit, length, 0, kNoSearch, '=');
  // Refusing 0 as well as -1 keeps unit[eq - 1] inside the text.
  if (eq <= 0 || unit[eq - 1] != '.') return UnitError::kBrokenLayout;
  size_t pos = static_cast<size_t>(eq) + 1;
  // Six characters of NO, digits or not, but all on the NO. line.
  if (length - pos < kNoDigits || std::memchr(unit + pos, '\r', kNoDigits) != nullptr) {
    return UnitError::kBrokenLayout;
  }
  *no = ParseNo(unit + pos);
  StoreLe32(record + 1, *no);

  int L = kRecordHead;
  for (int field = 0; field < 6; ++field) {
    // The first value has no stored start, as it begins at kRecordHead; the next five starts go to
    // bytes 5 to 9, and AppendEncodedDef puts that of the DEF in byte 10.
    if (field > 0) record[4 + field] = static_cast<uint8_t>(L);
    size_t start = 0, size = 0;
    if (!NextValue(unit, length, &pos, &start, &size)) return UnitError::kBrokenLayout;
    if (static_cast<size_t>(L) + size > kMaxRecordLength) return UnitError::kRecordTooLong;
    std::memcpy(record + L, unit + start, size);
    L += static_cast<int>(size);
  }

  size_t start = 0, size = 0;
  if (!NextValue(unit, length, &pos, &start, &size)) return UnitError::kBrokenLayout;
  const UnitError def = AppendEncodedDef(names, record, &L, unit + start, static_cast<int>(size));
  if (def != UnitError::kNone) return def;
  record[0] = static_cast<uint8_t>(L);
  return UnitError::kNone;
}

UnitError AppendEncodedDef(const NameTables& names, uint8_t* record, int* running_length,
                           const char* text, int length) {
  // Counted in a local, so that *running_length moves only on success.
  int L = *running_length;
  record[10] = static_cast<uint8_t>(L);
  // An equal length is refused too, since work needs one more byte for the NUL.
  if (length < 0 || length >= kFieldBufferSize) return UnitError::kBeyondFormat;
  char work[kFieldBufferSize];
  std::memcpy(work, text, static_cast<size_t>(length));
  work[length] = 0;
  char extra[kExtraTextSize] = {};
  DefItems items;
  const int form = EncodeDefItems(names, work, length, &items, extra);
  if (form == kEncodeNameNotFound) return UnitError::kNameNotFound;
  if (form == kEncodeBeyondFormat) return UnitError::kBeyondFormat;

  const int n = items.count;
  // The extra text is stored with its NUL, so "abc" takes 4 bytes; the other forms add nothing.
  const int extra_size = form == kFormExtraText ? static_cast<int>(std::strlen(extra)) + 1 : 0;
  // One header byte, then four per item: L = 40 with 3 items and 4 extra bytes gives 40 + 1 + 12 +
  // 4 = 57.
  if (L + 1 + 4 * n + extra_size > kMaxRecordLength) return UnitError::kRecordTooLong;

  // The low four bits hold the item count and the top two the form: 3 items give 0x83 with extra
  // text and 0x43 for kFormBraces. The DEF searches compare this whole byte, so DEFs of different
  // forms do not match.
  uint8_t header = static_cast<uint8_t>(n);
  if (form == kFormBraces) header += 0x40;
  if (form == kFormExtraText) header += 0x80;
  record[L++] = header;
  for (int k = 0; k < n; ++k) {
    record[L++] = items.roles[k];
    record[L++] = items.symbols[k];
    StoreLe16(record + L, items.sememes[k]);
    L += 2;
  }
  std::memcpy(record + L, extra, static_cast<size_t>(extra_size));
  L += extra_size;
  *running_length = L;
  return UnitError::kNone;
}

bool HasTaggedLines(const char* unit, size_t length) {
  static constexpr const char* kTags[8] = {
      "NO.=", "W_C=", "G_C=", "E_C=", "W_E=", "G_E=", "E_E=", "DEF="};
  size_t pos = 0;
  for (const char* tag : kTags) {
    if (length - pos < 4 || std::memcmp(unit + pos, tag, 4) != 0) return false;
    const void* cr = std::memchr(unit + pos, '\r', length - pos);
    if (cr == nullptr) return false;
    pos = static_cast<size_t>(static_cast<const char*>(cr) - unit) + 1;
    if (pos >= length || unit[pos] != '\n') return false;
    ++pos;
  }
  // Bytes after the DEF line are not looked at.
  return true;
}

char* UnitField(char* buffer, const uint8_t* unit, const char* tag) {
  buffer[0] = 0;
  const size_t length = LoadLe16(unit);
  const char* text = reinterpret_cast<const char*>(unit + 2);
  constexpr size_t kTag = 4;
  for (size_t at = 0; length >= kTag && at <= length - kTag; ++at) {
    if (std::memcmp(text + at, tag, kTag) != 0) continue;
    const size_t start = at + kTag;
    const void* cr = std::memchr(text + start, '\r', length - start);
    const size_t end =
        cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - text) : length;
    // At most 255 bytes are copied: a value of 255 stays whole, one of 260 keeps its first 4.
    const size_t size = (end - start) % 256;
    std::memcpy(buffer, text + start, size);
    buffer[size] = 0;
    return buffer;
  }
  return nullptr;
}

char* KnowledgeBase::RenderRecord(const RecordCursor& cursor, char* buffer) const {
  static constexpr const char* kFormats[8] = {"NO.=%s\r\n", "W_C=%s\r\n", "G_C=%s\r\n",
                                              "E_C=%s\r\n", "W_E=%s\r\n", "G_E=%s\r\n",
                                              "E_E=%s\r\n", "DEF=%s\r\n"};
  // One entry shorter than kFormats, because the NO is read by GetNoText: line k takes kFields[k -
  // 1], so the two tables must change together.
  static constexpr Field kFields[7] = {Field::kWC, Field::kGC, Field::kEC, Field::kWE,
                                       Field::kGE, Field::kEE, Field::kDEF};
  char value[kDefTextSize];
  size_t used = 0;
  buffer[0] = 0;
  for (int line = 0; line < 8; ++line) {
    if (line == 0) {
      cursor.GetNoText(value);
    } else {
      cursor.GetField(kFields[line - 1], value);
    }
    const int n = std::snprintf(buffer + used, kItemBufferSize - used, kFormats[line], value);
    // used leaves out the NUL, so the next line overwrites it and the unit stays one string.
    if (n > 0) used += static_cast<size_t>(n);
  }
  return buffer;
}

int32_t KnowledgeBase::ParseUnit(const char* unit, uint8_t* record) const {
  int32_t no = 0;
  switch (ParseUnitChecked(Names(), unit, std::strlen(unit), record, &no)) {
    case UnitError::kNone:
      return no;
    // There is no break or return here: this case relies on FatalMessage not returning, or control
    // would run on into the default message.
    case UnitError::kRecordTooLong:
      FatalMessage(kMsgRecordTooLong);
    default:
      // Staging refuses units whose DEF cannot be encoded, so only a broken layout is left.
      FatalMessage(kMsgBrokenUnit);
  }
}

}  // namespace veltra
