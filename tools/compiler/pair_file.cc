// pair_file.cc: reading counterpart pair sources.
#include "compiler/pair_file.h"

#include <string_view>

namespace veltra::compiler {

std::vector<SourcePair> ReadPairs(const SourceFile& file, Diagnostics* diag) {
  std::vector<SourcePair> pairs;
  for (const SourceLine& line : file.Lines(diag)) {
    if (TrimBlanks(line.text).empty()) continue;
    if (!CheckGbk(file, line.number, 1, line.text, diag)) continue;
    // "," is never the second byte of a GBK character, so a byte search finds the real one.
    const size_t comma = line.text.find(',');
    if (comma == std::string_view::npos ||
        line.text.find(',', comma + 1) != std::string_view::npos) {
      diag->Error(file.name(), line.number, 1, "a pair is two sememe names separated by one \",\"");
      continue;
    }
    const std::string_view key = TrimBlanks(line.text.substr(0, comma));
    const std::string_view value = TrimBlanks(line.text.substr(comma + 1));
    if (key.empty() || value.empty()) {
      diag->Error(file.name(), line.number, key.empty() ? 1 : static_cast<int>(comma) + 2,
                  "a sememe name is missing");
      continue;
    }
    pairs.push_back({line.number, std::string(key), std::string(value)});
  }
  return pairs;
}

}  // namespace veltra::compiler
