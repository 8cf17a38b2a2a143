// relative_search.cc: parts, attributes, materials, agents, tools, places and times
// (VSearchRelative).
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
int32_t KnowledgeBase::SearchRelative(const char*, HitGroup*, int32_t) { return 0; }

}  // namespace veltra
