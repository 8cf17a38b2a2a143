// engine_names.h: a heap engine whose name tables hold given names, and no image.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"

namespace veltra::test {

// Sememes and roles are GBK; the key sememes and fillers make the tables complete, as in
// NameTableFile. Role slot 0 stays the empty role.
std::unique_ptr<KnowledgeBase> EngineWithNames(const std::vector<std::string>& sememes,
                                               const std::vector<std::string>& roles);

}  // namespace veltra::test
