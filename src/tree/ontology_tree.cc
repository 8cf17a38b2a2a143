// ontology_tree.cc: walking, locating and drawing the ontology trees.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(tree)
void KnowledgeBase::PutNewTree(int32_t) {}
int32_t KnowledgeBase::NextTreeNodeDepth() { return 255; }
const char* KnowledgeBase::GetNewNode() { return nullptr; }
bool KnowledgeBase::LocateNode(int32_t, int32_t*, int32_t*, const char*) { return false; }
bool KnowledgeBase::ExportTree(int32_t) { return false; }
void KnowledgeBase::SaveOntologyTree(const char*) {}

}  // namespace veltra
