// text_unit.cc: rendering records as text units and parsing units into packed records.
#include "records/text_unit.h"

#include "engine/knowledge_base.h"

namespace veltra {

// TODO(records)
UnitError ParseUnitChecked(const NameTables&, const char*, size_t, uint8_t*, int32_t*) {
  return UnitError::kBrokenLayout;
}
UnitError AppendEncodedDef(const NameTables&, uint8_t*, int*, const char*, int) {
  return UnitError::kBeyondFormat;
}
char* UnitField(char* buffer, const uint8_t*, const char*) {
  buffer[0] = 0;
  return buffer;
}
char* KnowledgeBase::RenderRecord(char* buffer) {
  buffer[0] = 0;
  return buffer;
}
int32_t KnowledgeBase::ParseUnit(const char*, uint8_t*) { return 0; }

}  // namespace veltra
