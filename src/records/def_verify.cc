// def_verify.cc: checking a DEF text and locating its first error.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(verify)
bool KnowledgeBase::VerifyDEF(const char*, int32_t, int32_t*, int32_t*) { return false; }

}  // namespace veltra
