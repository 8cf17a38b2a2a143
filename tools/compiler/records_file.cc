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

// The lines of part of a source, its blocks of non-empty lines as [first, end) line
// positions, and each block read with its messages counted but not printed.
struct Part {
  size_t from = 0, to = 0;  // bytes, from the start of a line
  int number = 1;           // of its first line
  bool stray_cr = false;
  std::vector<SourceLine> lines;
  std::vector<std::pair<size_t, size_t>> blocks;
  std::vector<SourceUnit> read;
  std::vector<char> sound;
  std::span<const SourceLine> Block(size_t b) const {
    return std::span<const SourceLine>(lines).subspan(blocks[b].first,
                                                      blocks[b].second - blocks[b].first);
  }
};

void ReadSilently(const SourceFile& file, Part* part) {
  const std::vector<SourceLine>& lines = part->lines;
  for (size_t k = 0; k < lines.size();) {
    if (IsBlank(lines[k].text)) {
      ++k;
      continue;
    }
    const size_t first = k;
    while (k < lines.size() && !IsBlank(lines[k].text)) ++k;
    part->blocks.emplace_back(first, k);
  }
  part->read.resize(part->blocks.size());
  part->sound.resize(part->blocks.size());
  for (size_t b = 0; b < part->blocks.size(); ++b) {
    Diagnostics silent(stderr, 0);
    part->sound[b] = ReadUnit(file, part->Block(b), &part->read[b], &silent);
  }
}

// The units of a part in order; a block that had messages is read again, and they printed.
void Collect(const SourceFile& file, Part* part, std::vector<SourceUnit>* units,
             Diagnostics* diag) {
  for (size_t b = 0; b < part->blocks.size(); ++b) {
    if (part->sound[b]) {
      units->push_back(std::move(part->read[b]));
    } else if (SourceUnit unit; ReadUnit(file, part->Block(b), &unit, diag)) {
      units->push_back(std::move(unit));
    }
  }
}

// Where a part that should start near at does start: at the next blank line, so that no
// block spans two parts; the end of text if there is none.
size_t PartStart(std::string_view all, size_t at) {
  while (at < all.size()) {
    const size_t line = all.find('\n', at);
    if (line == std::string_view::npos) return all.size();
    at = line + 1;
    const size_t end = std::min(all.find('\n', at), all.size());
    std::string_view text = all.substr(at, end - at);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (IsBlank(text)) return at;
  }
  return all.size();
}

}  // namespace

std::vector<SourceUnit> ReadUnits(const SourceFile& file, Diagnostics* diag) {
  // The source is read in parts on several threads, each split at a blank line; the messages
  // of every part are counted, and only what had any is read again here, in file order, so
  // that they come out as if the whole source had been read in turn.
  const std::string_view all(file.bytes());
  constexpr size_t kPartBytes = 1 << 20;
  std::vector<Part> parts;
  for (size_t from = 0; from < all.size();) {
    const size_t to = PartStart(all, from + kPartBytes);
    Part& part = parts.emplace_back();
    part.from = from;
    part.to = to;
    from = to;
  }
  std::vector<int> line_ends(parts.size());
  ParallelFor(static_cast<int>(parts.size()), all.size(), [&](int p) {
    const Part& part = parts[static_cast<size_t>(p)];
    line_ends[static_cast<size_t>(p)] =
        static_cast<int>(std::count(all.begin() + static_cast<long>(part.from),
                                    all.begin() + static_cast<long>(part.to), '\n'));
  });
  for (size_t p = 1; p < parts.size(); ++p)
    parts[p].number = parts[p - 1].number + line_ends[p - 1];
  ParallelFor(static_cast<int>(parts.size()), all.size(), [&](int p) {
    Part& part = parts[static_cast<size_t>(p)];
    Diagnostics silent(stderr, 0);
    part.lines = file.Lines(&silent, part.from, part.to, part.number);
    part.stray_cr = !silent.ok();
    ReadSilently(file, &part);
  });
  std::vector<SourceUnit> units;
  if (std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.stray_cr; })) {
    // Every stray CR is reported first, as the lines are split.
    Part whole;
    whole.lines = file.Lines(diag);
    ReadSilently(file, &whole);
    Collect(file, &whole, &units, diag);
    return units;
  }
  size_t count = 0;
  for (const Part& part : parts) count += part.blocks.size();
  units.reserve(count);
  for (Part& part : parts) Collect(file, &part, &units, diag);
  return units;
}

}  // namespace veltra::compiler
