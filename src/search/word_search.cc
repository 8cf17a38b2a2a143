// word_search.cc: the word and sememe searches behind VSearchWord.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
int32_t KnowledgeBase::SearchWord(const char*, HitList*, int32_t) { return 0; }

}  // namespace veltra
