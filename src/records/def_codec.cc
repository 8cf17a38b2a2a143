// def_codec.cc: encoding DEF text into items and decoding it back.
#include "records/def_codec.h"

#include <algorithm>
#include <cstring>

#include "engine/le_bytes.h"
#include "platform/env.h"

namespace veltra {
namespace {

// Appends to a kDefTextSize buffer, never past its last byte, which stays for the NUL.
class TextOut {
 public:
  explicit TextOut(char* buffer) : buffer_(buffer) {}
  void Put(char c) {
    if (size_ < kDefTextSize - 1) buffer_[size_++] = c;
  }
  // A name of its slot (NUL-terminated within slot bytes).
  void PutName(const char* name, size_t slot) {
    const size_t n = std::min(strnlen(name, slot), static_cast<size_t>(kDefTextSize - 1 - size_));
    std::memcpy(buffer_ + size_, name, n);
    size_ += static_cast<int>(n);
  }
  void Put(const char* text) {
    while (*text != 0) Put(*text++);
  }
  int size() const { return size_; }
  // Drops the last byte written.
  void Unput() {
    if (size_ > 0) --size_;
  }
  char* Finish() {
    buffer_[size_] = 0;
    return buffer_;
  }

 private:
  char* buffer_;
  int size_ = 0;
};

// Item k of an encoded DEF as text. Indexes outside the tables spell nothing.
void PutItem(const NameTables& names, const uint8_t* item, TextOut* out) {
  const uint8_t role = item[0];
  const uint8_t symbol = item[1];
  const uint16_t sememe = LoadLe16(item + 2);
  if (role != 0 && role < kRoleCount) {
    out->PutName((*names.roles)[role], kRoleSlot);
    out->Put('=');
  }
  if (symbol >= 0x80) out->Put('^');
  if ((symbol & 0x7F) != 0) out->Put(static_cast<char>(symbol & 0x7F));
  if (sememe == kPlaceholderSememe) {
    out->Put("<>");
  } else if (sememe < kSememeCount) {
    out->PutName((*names.sememes)[sememe], kSememeSlot);
  }
}

// The extra text after the items, bounded by what the output can still take.
void PutExtra(const uint8_t* extra, TextOut* out) {
  for (const uint8_t* p = extra; *p != 0 && out->size() < kDefTextSize - 1; ++p) {
    out->Put(static_cast<char>(*p));
  }
}

constexpr int kItemBytes = 4;

}  // namespace

char* DecodeDef(const NameTables& names, const uint8_t* encoded, char* buffer) {
  TextOut out(buffer);
  const uint8_t header = encoded[0];
  const int n = header & 0x0F;
  const uint8_t* items = encoded + 1;
  const uint8_t* extra = items + kItemBytes * n;

  // No items: the encoder never writes this; the form alone says what is left to show.
  if (n == 0) {
    if ((header & 0xC0) == 0x40) out.Put("{}");
    if ((header & 0x80) != 0) PutExtra(extra, &out);
    return out.Finish();
  }

  if (header > 192) {
    // The extra text stands after the first item.
    PutItem(names, items, &out);
    out.Put(',');
    PutExtra(extra, &out);
    for (int k = 1; k < n; ++k) {
      out.Put(',');
      PutItem(names, items + kItemBytes * k, &out);
    }
    return out.Finish();
  }

  if (header > 64 && header <= 128) out.Put('{');
  for (int k = 0; k < n; ++k) {
    PutItem(names, items + kItemBytes * k, &out);
    out.Put(',');
  }
  if (header > 128) {
    PutExtra(extra, &out);
  } else {
    out.Unput();  // the final comma
    if (header > 64) out.Put('}');
  }
  return out.Finish();
}

int EncodeDefItems(const NameTables& names, char* text, int length, DefItems* items, char* extra) {
  if (length < 0 || length >= kFieldBufferSize) return kEncodeBeyondFormat;
  // The text ends at its NUL, as it would for any C string reader.
  const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
  int end = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - text) : length;

  int form = kFormPlain;
  int begin = 0;
  if (end > 0 && text[0] == '{') {
    form = kFormBraces;
    begin = 1;
    // The closing character goes whatever it is; a lone "{" leaves an empty list.
    if (end > 1) --end;
    text[end] = 0;
  } else if (const char* paren = std::find(text, text + end, '('); paren != text + end) {
    form = kFormExtraText;
    int cut = static_cast<int>(paren - text) - 1;
    while (cut >= 0 && text[cut] != ',') --cut;
    if (cut < 0) return kEncodeBeyondFormat;  // no list before the extra text
    const int extra_length = end - (cut + 1);
    if (extra_length >= kExtraTextSize) return kEncodeBeyondFormat;
    std::memcpy(extra, text + cut + 1, static_cast<size_t>(extra_length));
    extra[extra_length] = 0;
    end = cut;
    text[end] = 0;
  }

  int n = 1;
  for (int i = begin; i < end; ++i) n += text[i] == ',';
  if (n > kMaxDefItems) return kEncodeBeyondFormat;
  items->count = static_cast<uint8_t>(n);

  int item_begin = begin;
  for (int k = 0; k < n; ++k) {
    int item_end = item_begin;
    while (item_end < end && text[item_end] != ',') ++item_end;
    text[item_end] = 0;  // each name below is read as a C string

    int r = item_begin;
    items->roles[k] = 0;
    if (char* eq = static_cast<char*>(
            std::memchr(text + item_begin, '=', static_cast<size_t>(item_end - item_begin)))) {
      *eq = 0;
      const int role = FindRole(names, text + item_begin);
      if (role < 0) return kEncodeNameNotFound;
      items->roles[k] = static_cast<uint8_t>(role);
      r = static_cast<int>(eq - text) + 1;
      if (item_end - r >= 2 && text[r] == '<' && text[r + 1] == '>') {
        items->symbols[k] = 0;
        items->sememes[k] = kPlaceholderSememe;
        item_begin = item_end + 1;
        continue;
      }
    }

    // Up to two non-letters in front of the sememe name: a symbol, or "^" and a symbol.
    uint8_t symbol = 0;
    if (r < item_end && !IsLetterByte(static_cast<uint8_t>(text[r]))) {
      symbol = static_cast<uint8_t>(text[r++]);
      if (r < item_end && !IsLetterByte(static_cast<uint8_t>(text[r]))) {
        symbol = static_cast<uint8_t>(static_cast<uint8_t>(text[r++]) + 0x80);
      }
    }
    items->symbols[k] = symbol;

    const int sememe = FindSememe(names, text + r);
    if (sememe < 0) return kEncodeNameNotFound;
    items->sememes[k] = static_cast<uint16_t>(sememe);
    item_begin = item_end + 1;
  }
  return form;
}

}  // namespace veltra
