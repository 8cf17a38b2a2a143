// gbk_text.h: GBK, the dictionary's encoding, and UTF-8, the encoding of people's terminals
// and of sources written elsewhere; both converted with iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra::tools {

// Why UTF-8 text stopped converting to GBK, and where.
struct Utf8ToGbkError {
  enum Kind { kNotUtf8, kNoGbkForm, kNoConverter } kind = kNotUtf8;
  size_t offset = 0;      // bytes before the character (or the byte) that stopped it
  size_t character = 0;   // characters before it
  long code_point = -1;   // kNoGbkForm: the character GBK cannot write
  std::string_view text;  // kNoGbkForm: that character's bytes; kNotUtf8: the first bad byte
};

// Converts UTF-8 text to GBK into *gbk. False when a character is not well-formed UTF-8 or
// has no GBK form: *gbk then holds the GBK of the text before it and *error, when given,
// says which and where.
bool Utf8ToGbk(std::string_view utf8, std::string* gbk, Utf8ToGbkError* error = nullptr);

// The UTF-8 form of GBK text, for people to read. What is not GBK becomes U+FFFD (a lead
// byte and its trail once, a lone byte once), so the result is always valid UTF-8;
// *first_bad, when given, receives the offset of the first such byte, or npos.
std::string GbkToUtf8(std::string_view gbk, size_t* first_bad = nullptr);

// The offset of the first byte of text that is not part of well-formed UTF-8, or npos.
size_t FindBadUtf8(std::string_view text);

// The number of characters in GBK text: a lead byte (0x81 to 0xFE) and the byte after it
// are one character, every other byte is one.
int GbkCharCount(std::string_view gbk);
// The number of characters in UTF-8 text (the bytes that do not continue a character).
int Utf8CharCount(std::string_view utf8);

}  // namespace veltra::tools
