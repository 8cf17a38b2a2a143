// index_image.cc: the index image Veltra.idx: reading, checking, attaching and writing.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(files)
bool KnowledgeBase::LoadData(const char*, uint8_t) { return false; }
bool KnowledgeBase::ReadIndexImage() { return false; }
void KnowledgeBase::AttachIndexImage() {}
void KnowledgeBase::WriteIndexImage(int32_t) {}

}  // namespace veltra
