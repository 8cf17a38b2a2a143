// platform.h: our own stand-in for the host platform's single-byte letter test.
//
// DEF items tell a mark symbol from the start of a sememe name by this test. Sememe names begin
// with their English part, so only ASCII answers matter: the ASCII letters are letters, every
// other byte (digits, punctuation, bytes of 0x80 and above) is not.
#pragma once

#include <cstdint>

namespace veltra {

inline bool IsLetterByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace veltra
