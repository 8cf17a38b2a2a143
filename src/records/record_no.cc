// record_no.cc: the six-digit NO text.
#include "records/record_no.h"

namespace veltra {

char* FormatNo(char* buffer, int32_t value) {
  // Marked records carry negative NOs; their digits are those of the unsigned value.
  uint32_t v = static_cast<uint32_t>(value) % 1000000u;
  for (int i = 5; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  buffer[6] = 0;
  return buffer;
}

int32_t ParseNo(const char* text) {
  // Unsigned arithmetic: six arbitrary bytes must not overflow a signed int.
  uint32_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const int c = static_cast<int8_t>(text[i]);
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int32_t>(value);
}

}  // namespace veltra
