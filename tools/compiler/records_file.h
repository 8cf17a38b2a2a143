// records_file.h: the records source, text units as the library exports them to Veltra.txt.
//
// A unit is eight lines, in this order, each a tag, "=" and a value:
//
//   NO.=000000      six digits; renumbered by the compiler, so 000000 will do
//   W_C=...         Chinese word
//   G_C=...         Chinese grammatical category
//   E_C=...         Chinese example
//   W_E=...         English word
//   G_E=...         English grammatical category
//   E_E=...         English example
//   DEF=...         the concept definition
//
// Units are separated by one or more empty lines (a line of spaces and tabs counts as empty).
// Values are GBK, kept byte for byte; any value but NO. may be empty.
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source_file.h"

namespace veltra::compiler {

struct SourceUnit {
  int line = 0;           // the unit's NO. line
  int def_line = 0;       // its DEF line
  std::string text;       // the unit with CR LF line ends, as VSaveTempUnit takes it
  size_t def_offset = 0;  // where the DEF value starts in text
  size_t def_length = 0;
};

// The units of a records source; errors for every line that breaks the layout.
std::vector<SourceUnit> ReadUnits(const SourceFile& file, Diagnostics* diag);

}  // namespace veltra::compiler
