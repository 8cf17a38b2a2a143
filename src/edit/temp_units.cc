// temp_units.cc: the store of staged text units awaiting a commit.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(edit)
bool KnowledgeBase::SaveTempUnit(const char*, uint16_t, uint32_t) { return false; }
int32_t KnowledgeBase::TempUnitId(int) const { return 0; }
const uint8_t* KnowledgeBase::TempUnitAt(int) const { return nullptr; }

}  // namespace veltra
