// records_file.cc: splitting a records source into text units.
#include "compiler/records_file.h"

#include <string_view>

namespace veltra::compiler {

namespace {

constexpr int kUnitLines = 8;
constexpr const char* kTags[kUnitLines] = {
    "NO.=", "W_C=", "G_C=", "E_C=", "W_E=", "G_E=", "E_E=", "DEF="};
constexpr size_t kTagLength = 4;
constexpr size_t kNoDigits = 6;

bool IsBlank(std::string_view line) { return TrimBlanks(line).empty(); }

// Checks one block of non-empty lines and, when it is a sound unit, adds it.
void ReadUnit(const SourceFile& file, const std::vector<SourceLine>& block,
              std::vector<SourceUnit>* units, Diagnostics* diag) {
  const int errors_before = diag->errors();
  SourceUnit unit;
  unit.line = block.front().number;
  for (size_t i = 0; i < block.size() && i < kUnitLines; ++i) {
    const SourceLine& line = block[i];
    if (line.text.substr(0, kTagLength) != kTags[i]) {
      diag->Error(file.name(), line.number, 1,
                  std::string("expected \"") + kTags[i] + "\" (line " + std::to_string(i + 1) +
                      " of a unit: NO., W_C, G_C, E_C, W_E, G_E, E_E, DEF)");
      return;
    }
    const std::string_view value = line.text.substr(kTagLength);
    if (i == 0) {
      bool digits = value.size() == kNoDigits;
      for (char c : value) digits = digits && c >= '0' && c <= '9';
      if (!digits) {
        diag->Error(file.name(), line.number, kTagLength + 1,
                    "NO. must be six digits, such as 000000");
      }
    } else {
      CheckGbk(file, line.number, kTagLength + 1, value, diag);
    }
    if (i == kUnitLines - 1) {
      unit.def_line = line.number;
      unit.def_offset = unit.text.size() + kTagLength;
      unit.def_length = value.size();
    }
    unit.text.append(line.text);
    unit.text.append("\r\n");
  }
  if (block.size() > kUnitLines) {
    diag->Error(file.name(), block[kUnitLines].number, 1,
                "a unit has eight lines and ends with DEF; separate units by an empty line");
    return;
  }
  if (block.size() < kUnitLines) {
    diag->Error(
        file.name(), block.back().number, 0,
        std::string("the unit ends here; its next line would be \"") + kTags[block.size()] + "\"");
    return;
  }
  if (diag->errors() == errors_before) units->push_back(std::move(unit));
}

}  // namespace

std::vector<SourceUnit> ReadUnits(const SourceFile& file, Diagnostics* diag) {
  std::vector<SourceUnit> units;
  std::vector<SourceLine> block;
  for (const SourceLine& line : file.Lines(diag)) {
    if (!IsBlank(line.text)) {
      block.push_back(line);
      continue;
    }
    if (!block.empty()) ReadUnit(file, block, &units, diag);
    block.clear();
  }
  if (!block.empty()) ReadUnit(file, block, &units, diag);
  return units;
}

}  // namespace veltra::compiler
