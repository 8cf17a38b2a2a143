// unit_file.cc: reading unit files.
#include "unit_file.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "errors.h"
#include "library.h"

namespace veltra_host {

std::vector<UnitSource> ParseUnitText(const std::string& text, const std::string& name) {
  std::vector<UnitSource> units;
  bool open = false;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark
  // The count is in the loop header so that blank and comment lines, which leave by continue,
  // still advance it and messages show the true line.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(number);
    // A line of only blanks closes the unit; the next one opens when a tag line comes, so several
    // blank lines in a row make no empty units.
    if (line.find_first_not_of(" \t") == std::string::npos) {
      open = false;
      continue;
    }
    // A comment leaves open as it is, so it can stand inside a unit without splitting it.
    if (line.front() == '#') continue;
    const size_t equals = line.find('=');
    int tag = -1;
    for (int t = 0; t < 8 && equals != std::string::npos; ++t) {
      // The whole text before the first "=" must equal the tag, so a space before either is
      // refused.
      if (line.compare(0, equals, kUnitTags[t]) == 0) tag = t;
    }
    if (tag < 0) {
      throw InputError(where +
                       ": expected TAG=value with a tag of NO., W_C, G_C, E_C, W_E, "
                       "G_E, E_E or DEF, found \"" +
                       line + "\"");
    }
    if (!open) {
      units.push_back(UnitSource{where, {}});
      open = true;
    }
    auto& field = units.back().fields[tag];
    if (field) throw InputError(where + ": " + kUnitTags[tag] + " appears twice in one unit");
    // Later "=" signs stay in the value, and "W_C=" sets an empty value, which differs from an
    // absent field.
    field = line.substr(equals + 1);
  }
  return units;
}

std::vector<UnitSource> ReadUnitFile(const std::string& path) {
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return ParseUnitText(text, "(standard input)");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError("cannot read " + path);
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return ParseUnitText(text, path);
}

}  // namespace veltra_host
