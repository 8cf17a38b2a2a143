// veltra_make_names: writes a complete name table (VeltraCDR.idx) from the names a dictionary
// uses, filling the rest of the 1610 sememe and 72 role slots with unused names.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/command_line.h"
#include "compiler/diagnostics.h"
#include "compiler/name_table_text.h"
#include "compiler/source_file.h"

namespace {

namespace vc = veltra::compiler;

constexpr char kAbout[] =
    "Writes a name table for veltra_compile --names. Each FILE lists one name a line, in any\n"
    "order (empty lines are skipped): sememes as english|chinese (at most 35 bytes in GBK),\n"
    "roles at most 19 bytes. The table is completed to 1610 sememes and 72 roles with\n"
    "unused filler names, sorted into byte order and written in GBK, the library's encoding.";

constexpr char kFooter[] =
    "The sememes must include the 19 key sememes the library's searches rest on, such as\n"
    "human|人 and part|部件; docs/key-sememes.md lists them with what each is for. When any\n"
    "is missing, veltra_make_names names every missing one and writes nothing.\n"
    "\n"
    "Exit status: 0 the table was written; 1 the names have errors or the table cannot be\n"
    "written, and nothing was written; 2 a usage error (an unknown or missing option).";

// Gives the names in file order, repeats included. A failed read gives an empty list, so the
// caller goes by diag and not by the list's size.
std::vector<std::string> ReadNames(const std::string& path, vc::SourceEncoding encoding,
                                   vc::Diagnostics* diag) {
  vc::SourceFile file;
  std::vector<std::string> names;
  if (!file.Read(path, diag, encoding)) return names;
  for (const auto& line : file.Lines(diag)) {
    const std::string_view name = vc::TrimBlanks(line.text);
    // Builds an owning string from the view, so the names outlive file, which is destroyed on
    // return. A line of blanks alone is empty after trimming and is dropped.
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace

// Runs in stages that share one Diagnostics: read both lists, check for key sememes, build the
// whole table in memory, and only then open the output.
int main(int argc, char** argv) {
  std::string sememes_path, roles_path, out_path;
  // GBK holds unless the encoding option, which is given this variable's address, changes it.
  vc::SourceEncoding encoding = vc::SourceEncoding::kGbk;

  CLI::App app(kAbout, "veltra_make_names");
  vc::SetUpHelp(&app);
  app.footer(kFooter);
  app.add_option("--sememes", sememes_path, "the sememe names, english|chinese")
      ->type_name("FILE")
      ->required();
  app.add_option("--roles", roles_path, "the role names")->type_name("FILE")->required();
  app.add_option("--out", out_path, "the name table to write")->type_name("FILE")->required();
  vc::AddEncodingOption(&app, &encoding, "the two lists");

  int status = 0;
  if (!vc::ParseCommandLine(&app, argc, argv, &status)) return status;

  vc::Diagnostics diag(stderr);
  // Both lists are read before diag is tested, so one run can report problems in either file.
  const std::vector<std::string> sememes = ReadNames(sememes_path, encoding, &diag);
  const std::vector<std::string> roles = ReadNames(roles_path, encoding, &diag);
  // After a failed read the list may be empty or short, and key sememes would be reported missing
  // merely because they were not read.
  if (diag.ok()) {
    const std::vector<std::string> missing = vc::MissingKeySememes(sememes);
    if (!missing.empty()) {
      std::string message = "lacks " + std::to_string(missing.size()) + " of the " +
                            std::to_string(vc::RequiredSememes().size()) +
                            " key sememes the library needs (see docs/key-sememes.md):";
      // Gathers the names into one error, each on its own indented line.
      for (const std::string& name : missing) message += "\n  " + name;
      diag.Error(sememes_path, message);
    }
  }
  // Called even after errors, with the same diag; the text is used only if diag is still ok below.
  const std::string text = vc::NameTableText(sememes, roles, sememes_path, &diag);
  diag.Finish();
  if (!diag.ok()) return vc::kExitSourceErrors;
  // Opening with "wb" truncates an existing table, so it waits until the names have passed. Binary
  // mode keeps Windows from altering line ends.
  std::FILE* f = std::fopen(out_path.c_str(), "wb");
  // The result of fclose counts too, since buffered bytes may reach the disk only then.
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "veltra_make_names: cannot write %s\n", out_path.c_str());
    return vc::kExitSourceErrors;
  }
  return vc::kExitSuccess;
}
