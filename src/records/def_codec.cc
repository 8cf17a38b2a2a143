// def_codec.cc: encoding DEF text into items and decoding it back.
#include "records/def_codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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
  void Put(std::string_view text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(kDefTextSize - 1 - size_));
    std::memcpy(buffer_ + size_, text.data(), n);
    size_ += static_cast<int>(n);
  }
  bool done() const { return false; }
  char* Finish() {
    buffer_[size_] = 0;
    return buffer_;
  }

 private:
  char* buffer_;
  int size_ = 0;
};

// Compares what would be written with a text, and is done at the first difference.
class TextMatch {
 public:
  explicit TextMatch(std::string_view text) : text_(text) {}
  void Put(char c) {
    if (!differs_ && at_ < text_.size() && text_[at_] == c) {
      ++at_;
    } else {
      differs_ = true;
    }
  }
  void Put(std::string_view text) {
    if (!differs_ && text_.substr(at_, text.size()) == text) {
      at_ += text.size();
    } else {
      differs_ = true;
    }
  }
  bool done() const { return differs_; }
  bool Equal() const { return !differs_ && at_ == text_.size(); }

 private:
  std::string_view text_;
  size_t at_ = 0;
  bool differs_ = false;
};

// A name as its slot holds it, NUL-terminated within slot bytes.
std::string_view Name(const char* slot, size_t size) {
  return std::string_view(slot, strnlen(slot, size));
}

// Item k of an encoded DEF as text. Indexes outside the tables spell nothing.
template <typename Out>
void PutItem(const NameTables& names, const uint8_t* item, Out* out) {
  const uint8_t role = item[0];
  const uint8_t symbol = item[1];
  const uint16_t sememe = LoadLe16(item + 2);
  if (role != 0 && role < kRoleCount) {
    out->Put(Name((*names.roles)[role], kRoleSlot));
    out->Put('=');
  }
  if (symbol >= 0x80) out->Put('^');
  if ((symbol & 0x7F) != 0) out->Put(static_cast<char>(symbol & 0x7F));
  if (sememe == kPlaceholderSememe) {
    out->Put(std::string_view("<>"));
  } else if (sememe < kSememeCount) {
    out->Put(Name((*names.sememes)[sememe], kSememeSlot));
  }
}

// The extra text after the items, to its NUL; TextOut bounds it by what it can take.
template <typename Out>
void PutExtra(const uint8_t* extra, Out* out) {
  const auto* text = reinterpret_cast<const char*>(extra);
  out->Put(std::string_view(text, std::strlen(text)));
}

constexpr int kItemBytes = 4;

// The text of an encoded DEF, item by item; stops early once out is done.
template <typename Out>
void Decode(const NameTables& names, const uint8_t* encoded, Out* out) {
  const uint8_t header = encoded[0];
  const int n = header & 0x0F;
  const uint8_t* items = encoded + 1;
  const uint8_t* extra = items + kItemBytes * n;

  // No items: the encoder never writes this; the form alone says what is left to show.
  if (n == 0) {
    if ((header & 0xC0) == 0x40) out->Put(std::string_view("{}"));
    if ((header & 0x80) != 0) PutExtra(extra, out);
    return;
  }

  if (header > 192) {
    // The extra text stands after the first item.
    PutItem(names, items, out);
    out->Put(',');
    PutExtra(extra, out);
    for (int k = 1; k < n && !out->done(); ++k) {
      out->Put(',');
      PutItem(names, items + kItemBytes * k, out);
    }
    return;
  }

  // Braces around the list (64 < header <= 128), or the extra text after it and a comma
  // (header above 128).
  if (header > 64 && header <= 128) out->Put('{');
  for (int k = 0; k < n && !out->done(); ++k) {
    if (k > 0) out->Put(',');
    PutItem(names, items + kItemBytes * k, out);
  }
  if (header > 128) {
    out->Put(',');
    PutExtra(extra, out);
  } else if (header > 64) {
    out->Put('}');
  }
}

}  // namespace

char* DecodeDef(const NameTables& names, const uint8_t* encoded, char* buffer) {
  TextOut out(buffer);
  Decode(names, encoded, &out);
  return out.Finish();
}

bool DefTextEquals(const NameTables& names, const uint8_t* encoded, std::string_view text) {
  TextMatch match(text);
  Decode(names, encoded, &match);
  return match.Equal();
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
