// commit.cc: applying the staged units: parse, sort, merge, re-index, write and reload.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(edit)
int32_t KnowledgeBase::CommitUpdatedUnit() { return 0; }

}  // namespace veltra
