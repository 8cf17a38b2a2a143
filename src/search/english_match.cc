// english_match.cc: prefix and whole-word tests of an English query against a W_E.
#include "search/english_match.h"

#include <cstring>

#include "search/word_keys.h"
#include "veltra.h"

namespace veltra {

bool MatchEnglishPhrase(const char* we, const char* query, int32_t mode) {
  const size_t n = std::strlen(query);
  const auto byte = [](const char* p) { return static_cast<uint8_t>(*p); };
  if (mode == VELTRA_MODE_ENGLISH_PREFIX) {
    // Equal first n bytes mean we is at least n bytes long, so we[n] is its NUL at the latest.
    return std::strncmp(we, query, n) == 0 && IsWordSeparator(byte(we + n));
  }
  if (mode == VELTRA_MODE_ENGLISH_WORD) {
    const char* at = std::strstr(we, query);
    if (at == nullptr) return false;
    if (!IsWordSeparator(byte(at + n))) return false;
    return at == we || IsWordSeparator(byte(at - 1));
  }
  return false;
}

}  // namespace veltra
