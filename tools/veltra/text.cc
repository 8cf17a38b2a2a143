// text.cc: GBK conversions (the tools' shared ones), widths, and OpenCC (traditional to
// simplified).
#include "text.h"

#include <opencc.h>
#include <wchar.h>

#include <algorithm>
#include <clocale>
#include <mutex>

#include "common/gbk_text.h"
#include "errors.h"

namespace veltra_host {

namespace tools = veltra::tools;

namespace {

// Converts between the UTF-8 of people and the GBK of the library, measures both, and turns
// traditional characters into simplified ones. The GBK work goes to the tools' shared functions,
// whose error kinds ToGbk turns into messages for the user. ThrowNotUtf8 ends both ToGbk and
// CheckUtf8: it takes an offset counted from 0 and reports places counted from 1, so a bad byte at
// offset 3, after one three-byte character, is named as byte 4, character 2.
[[noreturn]] void ThrowNotUtf8(std::string_view text, size_t bad, std::string_view what) {
  throw InputError(std::string(what) + ": not UTF-8 text at byte " + std::to_string(bad + 1) +
                   " (character " + std::to_string(Utf8Characters(text.substr(0, bad)) + 1) + ")");
}

}  // namespace

std::string ToGbk(std::string_view utf8, std::string_view what) {
  std::string out;
  tools::Utf8ToGbkError error;
  if (tools::Utf8ToGbk(utf8, &out, &error)) return out;
  switch (error.kind) {
    case tools::Utf8ToGbkError::kNoGbkForm:
      throw InputError(std::string(what) + ": \"" + std::string(error.text) + "\" (character " +
                       std::to_string(error.character + 1) +
                       ") has no GBK form, and the dictionary is GBK text");
    case tools::Utf8ToGbkError::kNoConverter:
      throw InputError(std::string(what) + ": this system's iconv has no GBK converter");
    case tools::Utf8ToGbkError::kNotUtf8:
      // Leaves the switch for the throw below, which needs the byte offset rather than the
      // character.
      break;
  }
  ThrowNotUtf8(utf8, error.offset, what);
}

void CheckUtf8(std::string_view text, std::string_view what) {
  const size_t bad = tools::FindBadUtf8(text);
  if (bad != std::string_view::npos) ThrowNotUtf8(text, bad, what);
}

std::string ToUtf8(std::string_view gbk, size_t* bad_byte) {
  return tools::GbkToUtf8(gbk, bad_byte);
}

size_t GbkCharacters(std::string_view gbk, size_t end) {
  // An end past the text, npos included, counts all of it.
  return static_cast<size_t>(tools::GbkCharCount(gbk.substr(0, std::min(end, gbk.size()))));
}

size_t Utf8Characters(std::string_view utf8) {
  return static_cast<size_t>(tools::Utf8CharCount(utf8));
}

size_t DisplayWidth(std::string_view utf8) {
  // wcwidth reads the characters of the current locale; main sets a UTF-8 one.
  mbstate_t state{};
  size_t width = 0;
  const char* at = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    wchar_t wide = 0;
    const size_t used = mbrtowc(&wide, at, left, &state);
    // These results are a zero byte, a wrong byte and a character cut off at the end. None gives a
    // length to move on by, so the loop steps one byte itself.
    if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      ++width;  // a byte that is no character in this locale takes one column
      ++at;
      --left;
      // After a failed or unfinished character the state is of no use for the next one, so it
      // starts afresh.
      state = mbstate_t{};
      continue;
    }
    const int columns = wcwidth(wide);
    // wcwidth gives -1 for a character that cannot be printed, such as a control character; it is
    // counted as one column.
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    at += used;
    left -= used;
  }
  return width;
}

bool IsAscii(std::string_view text) {
  // Unsigned, because as a signed char a byte from 0x80 up would be negative and pass the test.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string Simplify(const std::string& utf8, std::string* note) {
  // OpenCC does not say that one converter may serve several threads at once.
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> lock(one_at_a_time);
  // Opened under the lock at the first call and kept for the whole run. OpenCC reports failure as
  // -1, not null.
  static opencc_t handle = opencc_open("t2s.json");
  static bool told = false;
  if (handle == reinterpret_cast<opencc_t>(-1)) {
    // told is set only when a note was really given, so a call without one does not use up the
    // message.
    if (note != nullptr && !told) {
      *note = std::string("traditional characters are not converted: ") + opencc_error();
      told = true;
    }
    return utf8;
  }
  char* converted = opencc_convert_utf8(handle, utf8.data(), utf8.size());
  if (converted == nullptr) return utf8;
  // Copied before OpenCC's own buffer is freed.
  std::string result(converted);
  opencc_convert_utf8_free(converted);
  return result;
}

}  // namespace veltra_host
