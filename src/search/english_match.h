// english_match.h: the two English match tests of the word search, on bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltra {

// Mode 0x1101: we begins with query and the byte after it is a word separator (its end is).
// Mode 0x1103: the first occurrence of query in we is followed by a separator and, unless it
// starts we, preceded by one. Any other mode: false.
bool MatchEnglishPhrase(std::string_view we, std::string_view query, int32_t mode);

}  // namespace veltra
