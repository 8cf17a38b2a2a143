// result_order.cc: ordering hit lists and hit groups and keeping one record per entry.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(search)
void KnowledgeBase::OrderHitListByChinese(HitList*) {}
void KnowledgeBase::OrderHitListByEnglish(HitList*) {}
void KnowledgeBase::OrderHitGroupByChinese(HitGroup*) {}
void KnowledgeBase::OrderHitGroupByEnglish(HitGroup*) {}
int32_t KnowledgeBase::OrderSememeHits(HitList*) { return 0; }
int32_t KnowledgeBase::SelectByDEF(const HitList*, const char*, int32_t*) { return 0; }

}  // namespace veltra
