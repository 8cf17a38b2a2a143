// word_search.cc: the word and sememe searches behind VSearchWord.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
int32_t KnowledgeBase::SearchWord(const char*, HitList*, int32_t) { return 0; }
int32_t KnowledgeBase::SearchChinese(const char*, HitList*, int32_t) { return 0; }
int32_t KnowledgeBase::SearchEnglish(const char*, HitList*, int32_t) { return 0; }
int32_t KnowledgeBase::SearchSememe(const char*, HitList*) { return 0; }
int32_t KnowledgeBase::FindChineseExact(const char*, HitList*) { return 0; }
int32_t KnowledgeBase::FindEnglishExact(const char*, HitList*) { return 0; }
int32_t KnowledgeBase::FirstRecordOfWord(const char*) { return 0; }

}  // namespace veltra
