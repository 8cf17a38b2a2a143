// engine_names.cc: filling an engine's name tables straight from name lists.
#include "support/engine_names.h"

#include <cstring>

#include "support/name_table_file.h"

namespace veltra::test {

std::unique_ptr<KnowledgeBase> EngineWithNames(const std::vector<std::string>& sememes,
                                               const std::vector<std::string>& roles) {
  auto kb = std::make_unique<KnowledgeBase>();
  const std::vector<std::string> s = SortedSememes(sememes);
  for (size_t i = 0; i < s.size(); ++i) {
    std::strncpy(kb->SememeNames[i], s[i].c_str(), kSememeSlot - 1);
  }
  const std::vector<std::string> r = SortedRoles(roles);
  for (size_t i = 0; i < r.size(); ++i) {
    std::strncpy(kb->RoleNames[i + 1], r[i].c_str(), kRoleSlot - 1);
  }
  return kb;
}

}  // namespace veltra::test
