// synthetic.h: large invented dictionaries in source form, for benchmarks and tests.
//
// Chinese words are drawn from the 3755 common characters of GB2312, English words are
// made of syllables, and DEFs combine one to four distinct sememes of a full name table, a
// few with a role or a mark symbol. The same count and seed always give the same text.
#pragma once

#include <cstdint>
#include <string>

namespace veltra::compiler {

struct SyntheticSources {
  std::string names;    // a complete VeltraCDR.idx
  std::string records;  // count text units, CR LF line ends, separated by empty lines
};

SyntheticSources MakeSyntheticDictionary(int count, uint32_t seed = 1);

}  // namespace veltra::compiler
