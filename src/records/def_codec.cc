// def_codec.cc: encoding DEF text into items and decoding it back.
#include "records/def_codec.h"

#include "engine/knowledge_base.h"

namespace veltra {

// TODO(records)
char* DecodeDef(const NameTables&, const uint8_t*, char* b) {
  b[0] = 0;
  return b;
}
int EncodeDefItems(const NameTables&, char*, int, DefItems*, char*) { return kEncodeBeyondFormat; }

}  // namespace veltra
