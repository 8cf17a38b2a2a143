// compiler.h: building a dictionary (Veltra.idx and VeltraCDR.idx) from text sources.
//
// The compiler writes an image that holds no records but carries the trees and the pair
// tables, loads it into the library, stages every record as an appended unit and commits:
// records are packed, sorted, numbered and indexed by the library's own code.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/diagnostics.h"
#include "compiler/source_file.h"

namespace veltra::compiler {

struct CompileOptions {
  std::string names;        // the name table, a VeltraCDR.idx
  std::string records;      // text units (records_file.h)
  std::string trees;        // folder of tree00.txt to tree10.txt (tree_file.h); empty: none
  std::string value_pairs;  // value counterpart pairs (pair_file.h); empty: none
  std::string head_pairs;   // head counterpart pairs; empty: none
  std::string out;          // folder that receives Veltra.idx and VeltraCDR.idx
  bool verify_defs = true;  // check each DEF with VVerifyDEF before staging it
  // Of the records, trees and pair tables; the name table is the library's own file, GBK.
  SourceEncoding encoding = SourceEncoding::kGbk;
};

struct CompileSummary {
  int32_t records = 0;
  int tree_nodes = 0;
  int value_pairs = 0;
  int head_pairs = 0;
};

// The tree source file of tree t inside the trees folder: "tree00.txt" to "tree10.txt".
std::string TreeFileName(int t);

// True when the dictionary was written. Every problem is reported through diag; on failure
// the output folder's files are left as they were. Leaves the library's engine holding the
// new dictionary, and the current directory as it was.
bool Compile(const CompileOptions& options, Diagnostics* diag, CompileSummary* summary);

}  // namespace veltra::compiler
