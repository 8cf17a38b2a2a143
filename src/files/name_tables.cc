// name_tables.cc: the name tables file VeltraCDR.idx, its reader and the name searches.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(files): the reader, the searches and the key sememes.
const char* const kKeySememeNames[kKeySememeCount] = {};
int FindSememe(const NameTables&, const char*) { return -1; }
int FindRole(const NameTables&, const char*) { return -1; }
bool KnowledgeBase::ReadNameTables() { return false; }
int KnowledgeBase::FindSememe(const char* name) const { return veltra::FindSememe(Names(), name); }
int KnowledgeBase::FindRole(const char* name) const { return veltra::FindRole(Names(), name); }
bool KnowledgeBase::ResolveKeySememes() { return false; }

}  // namespace veltra
