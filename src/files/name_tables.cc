// name_tables.cc: the name tables file VeltraCDR.idx and its reader.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(files): the reader with its format checks.
bool KnowledgeBase::ReadNameTables() { return false; }

}  // namespace veltra
