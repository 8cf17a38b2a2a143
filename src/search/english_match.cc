// english_match.cc: prefix and whole-word tests of an English query against a W_E.
#include "search/english_match.h"

#include "search/word_keys.h"
#include "veltra.h"

namespace veltra {

bool MatchEnglishPhrase(std::string_view we, std::string_view query, int32_t mode) {
  const size_t n = query.size();
  // The byte at i, with the end of we read as its NUL.
  const auto byte = [&](size_t i) { return i < we.size() ? static_cast<uint8_t>(we[i]) : 0; };
  if (mode == VELTRA_MODE_ENGLISH_PREFIX) {
    return we.substr(0, n) == query && IsWordSeparator(byte(n));
  }
  if (mode == VELTRA_MODE_ENGLISH_WORD) {
    const size_t at = we.find(query);
    if (at == std::string_view::npos) return false;
    if (!IsWordSeparator(byte(at + n))) return false;
    return at == 0 || IsWordSeparator(byte(at - 1));
  }
  return false;
}

}  // namespace veltra
