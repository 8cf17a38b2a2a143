// def_search.cc: same, opposite and counterpart definitions (VSearchDEF).
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
int32_t KnowledgeBase::SearchDEF(const char*, HitGroup*, int32_t) { return 0; }

}  // namespace veltra
