// veltra_make_names: writes a complete name table (VeltraCDR.idx) from the names a dictionary
// uses, filling the rest of the 1610 sememe and 72 role slots with unused names.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/name_table_text.h"
#include "compiler/source_file.h"

namespace {

constexpr char kUsage[] = R"(usage: veltra_make_names --sememes FILE --roles FILE --out FILE

Writes a name table for veltra_compile --names. FILE lists one name a line, GBK, in any
order (empty lines are skipped): sememes as english|chinese (at most 35 bytes), roles at most
19 bytes. The table is completed to 1610 sememes and 72 roles with unused filler names and
sorted into byte order. The sememes must include the 19 the library's searches need, such as
human|人 and part|部件 (GBK); veltra_make_names names any that are missing.
)";

std::vector<std::string> ReadNames(const std::string& path, veltra::compiler::Diagnostics* diag) {
  veltra::compiler::SourceFile file;
  std::vector<std::string> names;
  if (!file.Read(path, diag)) return names;
  for (const auto& line : file.Lines(diag)) {
    const std::string_view name = veltra::compiler::TrimBlanks(line.text);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sememes_path, roles_path, out_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::string* target = arg == "--sememes" ? &sememes_path
                          : arg == "--roles" ? &roles_path
                          : arg == "--out"   ? &out_path
                                             : nullptr;
    if (target == nullptr || i + 1 >= argc) {
      std::fprintf(stderr, "veltra_make_names: bad argument \"%s\" (see --help)\n", argv[i]);
      return 1;
    }
    *target = argv[++i];
  }
  if (sememes_path.empty() || roles_path.empty() || out_path.empty()) {
    std::fputs("veltra_make_names: --sememes, --roles and --out are required\n", stderr);
    return 1;
  }
  veltra::compiler::Diagnostics diag(stderr);
  const std::vector<std::string> sememes = ReadNames(sememes_path, &diag);
  const std::vector<std::string> roles = ReadNames(roles_path, &diag);
  for (const std::string& key : veltra::compiler::RequiredSememes()) {
    bool found = false;
    for (const std::string& s : sememes) found = found || s == key;
    if (!found) diag.Error(sememes_path, "lacks \"" + key + "\", which the library needs");
  }
  const std::string text = veltra::compiler::NameTableText(sememes, roles, sememes_path, &diag);
  diag.Finish();
  if (!diag.ok()) return 1;
  std::FILE* f = std::fopen(out_path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "veltra_make_names: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
