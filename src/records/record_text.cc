// record_text.cc: records as text units: rendering, VGetItem and the export to Veltra.txt.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(edit)
char* KnowledgeBase::GetItem(uint32_t, uint8_t, char*) { return nullptr; }
void KnowledgeBase::ExportVeltra() {}
int32_t KnowledgeBase::FindCurrentRecord(int32_t id, bool) const { return id; }
char* KnowledgeBase::FindTempUnit(int32_t, uint8_t, char*) { return nullptr; }

}  // namespace veltra
