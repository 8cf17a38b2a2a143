// unit_file.h: text units as people write them for an edit.
//
// A unit file is UTF-8 text: units of "TAG=value" lines (NO., W_C, G_C, E_C, W_E, G_E, E_E,
// DEF, in any order, each at most once) separated by empty lines; lines starting with "#"
// are comments, and lines may end with LF or CR LF. It is the form "veltra export" writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veltra_host {

struct UnitSource {
  std::string origin;                    // "file:line" of the unit's first line
  std::optional<std::string> fields[8];  // by kUnitTags index; unset when absent
};

// Reads the units of a file ("-": standard input). Throws InputError naming the file and
// line of a line that is no "TAG=value", an unknown or repeated tag.
std::vector<UnitSource> ReadUnitFile(const std::string& path);

// The same for text already read; name stands for the file in messages.
std::vector<UnitSource> ParseUnitText(const std::string& text, const std::string& name);

}  // namespace veltra_host
