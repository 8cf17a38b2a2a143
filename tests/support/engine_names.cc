// engine_names.cc: an engine whose name tables hold given names.
#include "support/engine_names.h"

#include <cstdio>
#include <cstdlib>

#include "support/name_table_file.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra::test {

std::unique_ptr<KnowledgeBase> EngineWithNames(const std::vector<std::string>& sememes,
                                               const std::vector<std::string>& roles) {
  auto kb = std::make_unique<KnowledgeBase>();
  // Read as the library reads them, from a name file in a directory of its own.
  TempDir dir;
  WriteNameTable(sememes, roles);
  if (!kb->LoadData(nullptr, VELTRA_LOAD_NAMES_ONLY)) {
    std::fprintf(stderr, "engine names: the name table was refused\n");
    std::abort();
  }
  return kb;
}

}  // namespace veltra::test
