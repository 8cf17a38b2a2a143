// text_encoding.h: GBK, the dictionary's encoding, and UTF-8, the encoding of people's
// terminals and of sources written elsewhere; both converted with iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra::compiler {

enum class SourceEncoding { kGbk, kUtf8 };

// The UTF-8 form of GBK text, for people to read. Bytes that are not GBK become U+FFFD, so
// the result is always valid UTF-8.
std::string GbkToUtf8(std::string_view gbk);

// Converts UTF-8 text to GBK into *gbk. False when a character is not well-formed UTF-8 or
// has no GBK form; *gbk then holds the text before it, *bad is its offset in utf8 and
// *problem says which, in words that name the character (for example "U+1F600 has no GBK
// form").
bool Utf8ToGbk(std::string_view utf8, std::string* gbk, size_t* bad, std::string* problem);

// The number of characters in text: a GBK lead byte (0x81 to 0xFE) and the byte after it
// are one character, every other byte is one.
int GbkCharCount(std::string_view text);
// The number of characters in UTF-8 text (bytes that do not continue a character).
int Utf8CharCount(std::string_view text);

}  // namespace veltra::compiler
