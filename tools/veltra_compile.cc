// veltra_compile: builds a dictionary's Veltra.idx from its text sources.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/compiler.h"

namespace {

constexpr char kUsage[] = R"(usage: veltra_compile --names FILE --records FILE [--trees FOLDER]
                      [--value-pairs FILE] [--head-pairs FILE] --out FOLDER
                      [--no-verify] [--quiet]

Builds Veltra.idx from text sources and puts it, with the name table as VeltraCDR.idx, into
the output folder (made if needed). All sources are GBK text; lines end with LF or CR LF.

  --names FILE        the name table: a header line ending in "]", the 1610 sememe names in
                      byte order, an empty line, a second header line, the 72 role names in
                      byte order (veltra_make_names writes one from the names you use)
  --records FILE      the records as text units, as VExportVeltra writes Veltra.txt: eight
                      lines NO.=, W_C=, G_C=, E_C=, W_E=, G_E=, E_E=, DEF=, units separated
                      by empty lines; NO. is six digits (000000 will do: records are sorted
                      and numbered from 1)
  --trees FOLDER      the 11 ontology trees, files tree00.txt to tree10.txt (a missing file
                      is an empty tree): one node a line, depth-first, indented by two
                      spaces per level (a root has none), depth below 16, each level at
                      most one deeper than the line before; a node is english|chinese with
                      its "|" in the first 32 bytes, at most 191 bytes (in tree06.txt any
                      name of at most 31 bytes)
  --value-pairs FILE  opposite attribute values, one pair a line: two sememe names joined by
                      "," (key,counterpart); list both directions of a symmetric pair
  --head-pairs FILE   counterpart heads, in the same form
  --out FOLDER        where Veltra.idx and VeltraCDR.idx go
  --no-verify         do not check each DEF with VVerifyDEF first
  --quiet             no progress messages

Errors name the file and line (and column). On any error nothing in the output folder
changes and the exit status is 1.
)";

bool TakeValue(int argc, char** argv, int* i, const char* flag, std::string* value) {
  const size_t n = std::strlen(flag);
  const char* arg = argv[*i];
  if (std::strncmp(arg, flag, n) != 0) return false;
  if (arg[n] == '=') {
    *value = arg + n + 1;
    return true;
  }
  if (arg[n] != 0) return false;
  if (*i + 1 >= argc) {
    std::fprintf(stderr, "veltra_compile: %s needs a value\n", flag);
    std::exit(1);
  }
  *value = argv[++*i];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  veltra::compiler::CompileOptions options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--no-verify") {
      options.verify_defs = false;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (!TakeValue(argc, argv, &i, "--names", &options.names) &&
               !TakeValue(argc, argv, &i, "--records", &options.records) &&
               !TakeValue(argc, argv, &i, "--trees", &options.trees) &&
               !TakeValue(argc, argv, &i, "--value-pairs", &options.value_pairs) &&
               !TakeValue(argc, argv, &i, "--head-pairs", &options.head_pairs) &&
               !TakeValue(argc, argv, &i, "--out", &options.out)) {
      std::fprintf(stderr, "veltra_compile: unknown argument \"%s\" (see --help)\n", argv[i]);
      return 1;
    }
  }
  if (options.names.empty() || options.records.empty() || options.out.empty()) {
    std::fputs("veltra_compile: --names, --records and --out are required (see --help)\n", stderr);
    return 1;
  }

  veltra::compiler::Diagnostics diag(stderr);
  diag.set_quiet(quiet);
  veltra::compiler::CompileSummary summary;
  const bool ok = veltra::compiler::Compile(options, &diag, &summary);
  diag.Finish();
  if (!ok) {
    std::fprintf(stderr, "veltra_compile: %d error%s; nothing written\n", diag.errors(),
                 diag.errors() == 1 ? "" : "s");
    return 1;
  }
  // The library prints its own messages on stdout without a final newline.
  std::printf(
      "\nveltra_compile: %s/Veltra.idx: %d records, %d tree nodes, %d value pairs, "
      "%d head pairs\n",
      options.out.c_str(), summary.records, summary.tree_nodes, summary.value_pairs,
      summary.head_pairs);
  return 0;
}
