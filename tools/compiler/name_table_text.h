// name_table_text.h: writing a complete VeltraCDR.idx from the names a dictionary uses.
//
// The file the library reads names exactly 1610 sememes and 72 roles, each section in
// ascending byte order:
//
//   [sememes]\r\n
//   1610 lines, english|chinese, at most 35 bytes each
//   \r\n
//   [roles]\r\n
//   72 lines, at most 19 bytes each
//
// A dictionary that uses fewer names is completed with unused filler names ("unused0001|
// 未用", "unusedRole01") that no DEF will meet.
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"

namespace veltra::compiler {

constexpr size_t kSememeNames = 1610;
constexpr size_t kRoleNames = 72;
constexpr size_t kMaxSememeName = 35;
constexpr size_t kMaxRoleName = 19;

// The file's bytes, from sememe and role names in any order (duplicates are dropped). Errors
// for names that break the file's rules or do not fit, named after source in messages.
std::string NameTableText(const std::vector<std::string>& sememes,
                          const std::vector<std::string>& roles, const std::string& source,
                          Diagnostics* diag);

// The 19 sememe names the library's searches need; a name table must hold all of them.
const std::vector<std::string>& RequiredSememes();

// Those of the 19 that sememes lacks, in the library's order.
std::vector<std::string> MissingKeySememes(const std::vector<std::string>& sememes);

}  // namespace veltra::compiler
