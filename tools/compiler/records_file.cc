// records_file.cc: splitting a records source into text units.
#include "compiler/records_file.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "engine/parallel.h"

namespace veltra::compiler {

namespace {

constexpr int kUnitLines = 8;
constexpr const char* kTags[kUnitLines] = {
    "NO.=", "W_C=", "G_C=", "E_C=", "W_E=", "G_E=", "E_E=", "DEF="};
constexpr size_t kTagLength = 4;
constexpr size_t kNoDigits = 6;

bool IsBlank(std::string_view line) { return TrimBlanks(line).empty(); }

// Checks one block of non-empty lines into *unit; true when it is a sound unit.
bool ReadUnit(const SourceFile& file, std::span<const SourceLine> block, SourceUnit* out,
              Diagnostics* diag) {
  const int errors_before = diag->errors();
  SourceUnit& unit = *out;
  unit.line = block.front().number;
  size_t bytes = 0;
  for (const SourceLine& line : block) bytes += line.text.size() + 2;
  unit.text.reserve(bytes);
  for (size_t i = 0; i < block.size() && i < kUnitLines; ++i) {
    const SourceLine& line = block[i];
    if (line.text.substr(0, kTagLength) != kTags[i]) {
      diag->Error(file.name(), line.number, 1,
                  std::string("expected \"") + kTags[i] + "\" (line " + std::to_string(i + 1) +
                      " of a unit: NO., W_C, G_C, E_C, W_E, G_E, E_E, DEF)");
      return false;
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
    return false;
  }
  if (block.size() < kUnitLines) {
    diag->Error(
        file.name(), block.back().number, 0,
        std::string("the unit ends here; its next line would be \"") + kTags[block.size()] + "\"");
    return false;
  }
  return diag->errors() == errors_before;
}

}  // namespace

std::vector<SourceUnit> ReadUnits(const SourceFile& file, Diagnostics* diag) {
  const std::vector<SourceLine> lines = file.Lines(diag);
  // The blocks of non-empty lines, as [first, end) line positions.
  std::vector<std::pair<size_t, size_t>> blocks;
  for (size_t k = 0; k < lines.size();) {
    if (IsBlank(lines[k].text)) {
      ++k;
      continue;
    }
    const size_t first = k;
    while (k < lines.size() && !IsBlank(lines[k].text)) ++k;
    blocks.emplace_back(first, k);
  }
  auto block = [&](size_t b) {
    return std::span<const SourceLine>(lines).subspan(blocks[b].first,
                                                      blocks[b].second - blocks[b].first);
  };
  // The blocks are read on several threads, each into its own slot, with their messages
  // counted but not printed; a block that had any is read again here, in file order, so the
  // messages come out as if every block had been read in turn.
  constexpr size_t kBlocksPerTask = 2048;
  const size_t tasks = (blocks.size() + kBlocksPerTask - 1) / kBlocksPerTask;
  std::vector<SourceUnit> read(blocks.size());
  std::vector<char> sound(blocks.size());
  ParallelFor(static_cast<int>(tasks), file.bytes().size(), [&](int task) {
    const size_t from = static_cast<size_t>(task) * kBlocksPerTask;
    const size_t to = std::min(from + kBlocksPerTask, blocks.size());
    for (size_t b = from; b < to; ++b) {
      Diagnostics silent(stderr, 0);
      sound[b] = ReadUnit(file, block(b), &read[b], &silent);
    }
  });
  if (std::all_of(sound.begin(), sound.end(), [](char s) { return s != 0; })) return read;
  std::vector<SourceUnit> units;
  units.reserve(blocks.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (sound[b]) {
      units.push_back(std::move(read[b]));
    } else if (SourceUnit unit; ReadUnit(file, block(b), &unit, diag)) {
      units.push_back(std::move(unit));
    }
  }
  return units;
}

}  // namespace veltra::compiler
