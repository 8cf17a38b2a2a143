// veltra_compile: builds a dictionary's Veltra.idx from its text sources.
#include <cstdio>
#include <string>

#include "common/library_output.h"
#include "compiler/command_line.h"
#include "compiler/compiler.h"

namespace {

// The library's own messages go where it printed them, in UTF-8.
void ShowLibraryLines(const veltra::tools::MessageLines& lines) {
  // The text is passed as an argument, not as the format, so a percent sign in it prints as it is.
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  // Flushing keeps these lines in step with the messages on stderr when stdout goes to a file or
  // pipe and is buffered.
  std::fflush(stdout);
}

constexpr char kAbout[] =
    "Builds Veltra.idx from text sources and puts it, with the name table as VeltraCDR.idx,\n"
    "into the output folder (made if needed). Sources are GBK text unless --encoding says\n"
    "otherwise; lines end with LF or CR LF.";

constexpr char kFooter[] =
    "Every DEF is checked before it is stored: a DEF that the dictionary would read back\n"
    "otherwise than it is written (a space or two symbols before a name, text after \"<>\",\n"
    "a part in parentheses that does not close or is not last) is an error that shows both\n"
    "forms. The name table must hold the 19 key sememes listed in docs/key-sememes.md.\n"
    "\n"
    "Errors name the file, line and column (columns count characters). Messages are UTF-8,\n"
    "the library's own messages too.\n"
    "\n"
    "Exit status: 0 the dictionary was written; 1 the sources have errors, and nothing in\n"
    "the output folder changed; 2 a usage error (an unknown or missing option).";

}  // namespace

int main(int argc, char** argv) {
  namespace vc = veltra::compiler;
  // The options below are bound to these fields by reference and filled during parsing, so options
  // has to outlive app.
  vc::CompileOptions options;
  bool quiet = false;

  CLI::App app(kAbout, "veltra_compile");
  vc::SetUpHelp(&app);
  app.footer(kFooter);
  app.add_option("--names", options.names,
                 "the name table: a header line ending in \"]\", the 1610\n"
                 "sememe names in byte order, an empty line, a second\n"
                 "header line, the 72 role names in byte order; always\n"
                 "GBK (veltra_make_names writes one from the names you use)")
      ->type_name("FILE")
      ->required();
  // Like the name table and the output folder, this is required, so parsing fails without it; the
  // trees and both pair tables may be left out and then keep their default values.
  app.add_option("--records", options.records,
                 "the records as text units, as VExportVeltra writes\n"
                 "Veltra.txt: eight lines NO.=, W_C=, G_C=, E_C=, W_E=,\n"
                 "G_E=, E_E=, DEF=, units separated by empty lines; NO. is\n"
                 "six digits (000000 will do: records are sorted and\n"
                 "numbered from 1)")
      ->type_name("FILE")
      ->required();
  app.add_option("--trees", options.trees,
                 "the 11 ontology trees, files tree00.txt to tree10.txt (a\n"
                 "missing file is an empty tree): one node a line,\n"
                 "depth-first, indented by two spaces per level (a root has\n"
                 "none), depth below 16, each level at most one deeper than\n"
                 "the line before; a node is english|chinese with its \"|\"\n"
                 "in the first 32 bytes, at most 191 bytes (in tree06.txt\n"
                 "any name of at most 31 bytes)")
      ->type_name("FOLDER");
  app.add_option("--value-pairs", options.value_pairs,
                 "opposite attribute values, one pair a line: two sememe\n"
                 "names joined by \",\" (key,counterpart); list both\n"
                 "directions of a symmetric pair")
      ->type_name("FILE");
  app.add_option("--head-pairs", options.head_pairs, "counterpart heads, in the same form")
      ->type_name("FILE");
  app.add_option("--out", options.out, "where Veltra.idx and VeltraCDR.idx go")
      ->type_name("FOLDER")
      ->required();
  vc::AddEncodingOption(&app, &options.encoding, "the records, trees and pair tables");
  // The flag turns a setting off, so it uses a callback that runs when the flag is given;
  // otherwise verify_defs keeps its default.
  app.add_flag_callback(
      "--no-verify", [&options] { options.verify_defs = false; },
      "do not check each DEF with VVerifyDEF first");
  app.add_flag("--quiet", quiet, "no progress messages");

  int status = 0;
  // A false result means the run ends here, and status already holds the exit code to return.
  if (!vc::ParseCommandLine(&app, argc, argv, &status)) return status;

  vc::Diagnostics diag(stderr);
  // quiet has its value only after parsing, so this cannot move above ParseCommandLine.
  diag.set_quiet(quiet);
  vc::CompileSummary summary;
  bool ok = false;
  {
    // The block limits the life of library_output to the compile: it is destroyed before Finish
    // and before the closing messages, which main prints itself. It is created before Compile so
    // that library messages from the start of the work reach ShowLibraryLines.
    veltra::tools::LibraryOutput library_output(ShowLibraryLines);
    ok = vc::Compile(options, &diag, &summary);
  }
  // Finish runs on success and failure alike, ahead of the closing line and of the error count
  // read below.
  diag.Finish();
  if (!ok) {
    // Failures are reported on stderr and the summary on stdout, so a script can separate them.
    // The plural depends on the count: 1 gives "1 error", 2 gives "2 errors".
    std::fprintf(stderr, "veltra_compile: %d error%s; nothing written\n", diag.errors(),
                 diag.errors() == 1 ? "" : "s");
    return vc::kExitSourceErrors;
  }
  // The counts come from summary, which Compile received by pointer, and are printed only once it
  // has returned true.
  std::printf(
      "veltra_compile: %s/Veltra.idx: %d records, %d tree nodes, %d value pairs, "
      "%d head pairs\n",
      options.out.c_str(), summary.records, summary.tree_nodes, summary.value_pairs,
      summary.head_pairs);
  return vc::kExitSuccess;
}
