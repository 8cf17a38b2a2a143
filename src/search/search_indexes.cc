// search_indexes.cc: building the sememe-role, character and English word-key indexes.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(indexes)
void KnowledgeBase::BuildSearchIndexes() {}
void KnowledgeBase::BuildSememeRoleIndex() {}
void KnowledgeBase::BuildCharIndex() {}
void KnowledgeBase::BuildWordKeyIndex() {}

}  // namespace veltra
