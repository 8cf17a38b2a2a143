// name_table_file.h: complete VeltraCDR.idx files from the few names a test cares about.
//
// A name table always has 1610 sememes and 72 roles in sorted order. A test names only the
// sememes and roles it uses (GBK); the 19 key sememes are always added, and generated filler
// names make up the rest.
#pragma once

#include <string>
#include <vector>

namespace veltra::test {

// The 19 key sememes, GBK.
const std::vector<std::string>& KeySememeNames();
// A few role names most tests can use, GBK.
const std::vector<std::string>& DefaultRoleNames();

// The bytes of a valid VeltraCDR.idx holding sememes, roles, the key sememes and fillers.
std::string NameTableFile(const std::vector<std::string>& sememes,
                          const std::vector<std::string>& roles = DefaultRoleNames(),
                          bool with_key_sememes = true);
// The 1610 sememe names, sorted, that NameTableFile(sememes, ...) holds.
std::vector<std::string> SortedSememes(const std::vector<std::string>& sememes,
                                       bool with_key_sememes = true);
// The 72 role names, sorted, that NameTableFile(..., roles) holds.
std::vector<std::string> SortedRoles(const std::vector<std::string>& roles);

// Writes NameTableFile(...) to VeltraCDR.idx in the current directory.
void WriteNameTable(const std::vector<std::string>& sememes,
                    const std::vector<std::string>& roles = DefaultRoleNames(),
                    bool with_key_sememes = true);

}  // namespace veltra::test
