// pair_file.h: the counterpart pair sources (value pairs and head pairs).
//
// One pair a line: a sememe name, ",", its counterpart's sememe name, as in
//
//   good|好,bad|坏
//
// Spaces and tabs around either name are dropped; empty lines are skipped. A pair says one
// direction only: a symmetric pair is written on two lines. A sememe may have several
// counterparts; they are kept in the order of the file.
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source_file.h"

namespace veltra::compiler {

struct SourcePair {
  int line;
  std::string key;
  std::string value;
};

std::vector<SourcePair> ReadPairs(const SourceFile& file, Diagnostics* diag);

}  // namespace veltra::compiler
