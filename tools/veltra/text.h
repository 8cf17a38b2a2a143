// text.h: UTF-8 for people, GBK for the library, and the widths of text on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra_host {

// The GBK form of UTF-8 text. Throws InputError naming what (say "the word" or "W_C") and
// the character, with its place, that is not UTF-8 or has no GBK form.
std::string ToGbk(std::string_view utf8, std::string_view what);

// Throws InputError, naming what and the byte, when text is not UTF-8.
void CheckUtf8(std::string_view text, std::string_view what);

// The UTF-8 form of GBK text from the library. A byte that is not GBK becomes U+FFFD, and
// *bad_byte (when given) receives the offset of the first one, or npos when all converted.
std::string ToUtf8(std::string_view gbk, size_t* bad_byte = nullptr);

// The number of characters of GBK text before byte offset end (two-byte characters count once).
size_t GbkCharacters(std::string_view gbk, size_t end);

// The number of characters of UTF-8 text.
size_t Utf8Characters(std::string_view utf8);

// Columns the UTF-8 text takes on a terminal: Chinese characters take two.
size_t DisplayWidth(std::string_view utf8);

// True when the text is plain ASCII (the host then takes a word for English).
bool IsAscii(std::string_view text);

// Converts traditional Chinese characters to simplified ones. The conversion tables are
// loaded at the first call; when they cannot be, the text comes back unchanged and *note
// (when given) says why, once.
std::string Simplify(const std::string& utf8, std::string* note = nullptr);

}  // namespace veltra_host
