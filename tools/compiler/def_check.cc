// def_check.cc: a DEF's form with the library's limits, and its stored form compared with it.
#include "compiler/def_check.h"

#include <string>

#include "engine/limits.h"
#include "records/def_codec.h"

namespace veltra::compiler {

std::optional<DefProblem> CheckDefForm(std::string_view def) {
  if (auto problem = tools::CheckDefForm(def)) return problem;
  const size_t paren = def.find('(');
  if (def.front() == '{' || paren == std::string_view::npos) return std::nullopt;
  if (def.size() - paren >= static_cast<size_t>(kExtraTextSize)) {
    return DefProblem{paren, "the part in parentheses takes " + std::to_string(def.size() - paren) +
                                 " bytes; a DEF stores at most " +
                                 std::to_string(kExtraTextSize - 1)};
  }
  return std::nullopt;
}

std::optional<DefProblem> CheckStoredDef(const NameTables& names, const uint8_t* record,
                                         std::string_view def) {
  char stored[kDefTextSize];
  // Byte 10 of a packed record is where its encoded DEF starts.
  DecodeDef(names, record + record[10], stored);
  return tools::CompareStoredDef(def, stored);
}

}  // namespace veltra::compiler
