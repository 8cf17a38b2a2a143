// record_no.cc: the six-digit NO text.
#include "records/record_no.h"

namespace veltra {

// TODO(records)
char* FormatNo(char* b, int32_t) {
  b[0] = 0;
  return b;
}
int32_t ParseNo(const char*) { return 0; }

}  // namespace veltra
