// ditto_stats.cc: ditto lookups, the same-record lookup and the statistics.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
int32_t KnowledgeBase::GetUnDittoDEF(int32_t, const char*, int32_t*) { return 0; }
int32_t KnowledgeBase::GetUnDittoWord(int32_t, int32_t, int32_t*) { return 0; }
int32_t KnowledgeBase::SameRecordID(const uint8_t*) { return 0; }
int32_t KnowledgeBase::StatItemCount(uint16_t) { return 0; }

}  // namespace veltra
