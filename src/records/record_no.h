// record_no.h: the six-digit text form of a record's NO.
#pragma once

#include <cstdint>

namespace veltra {

// Writes value, taken as unsigned, as exactly six digits (value mod 1000000) and a NUL.
char* FormatNo(char* buffer, int32_t value);
// Reads six characters as digits, without testing them: each adds (c - '0') to value * 10.
int32_t ParseNo(const char* text);

}  // namespace veltra
