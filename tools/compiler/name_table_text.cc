// name_table_text.cc: completing, sorting and writing name tables.
#include "compiler/name_table_text.h"

#include <cstdio>
#include <set>

#include "compiler/source_file.h"
#include "files/name_tables.h"

namespace veltra::compiler {

namespace {

// Checks one name; "," "=" "(" ")" "{" "}" would be read as DEF punctuation.
bool SoundName(const std::string& name, size_t max, bool sememe, const std::string& source,
               Diagnostics* diag) {
  std::string problem;
  // The first test that fails gives the message, so a name with several problems is reported once.
  if (name.empty()) {
    problem = "an empty name";
  } else if (name.size() > max) {
    problem = "longer than " + std::to_string(max) + " bytes";
  } else if (FindBadGbk(name) != std::string::npos) {
    problem = "not GBK text";
  } else if (name.find_first_of(",=(){}\r\n") != std::string::npos) {
    problem = "holds DEF punctuation";
  } else if (sememe && name.find('|') == std::string::npos) {
    problem = "a sememe name is english|chinese";
  }
  if (problem.empty()) return true;
  diag->Error(source, (sememe ? "sememe \"" : "role \"") + name + "\": " + problem);
  return false;
}

// Returns the sound names without duplicates, in byte order, topped up with filler names to count.
// A name that fails SoundName is reported and left out, and a filler takes its place, so the size
// alone does not show that something went wrong.
std::set<std::string> Complete(const std::vector<std::string>& names, size_t count, size_t max,
                               bool sememe, const char* filler, const std::string& source,
                               Diagnostics* diag) {
  std::set<std::string> unique;
  for (const std::string& name : names) {
    if (SoundName(name, max, sememe, source, diag)) unique.insert(name);
  }
  // Counted after duplicates are dropped. A set that is too large is returned whole, and the loop
  // below then adds nothing.
  if (unique.size() > count) {
    diag->Error(source, std::to_string(unique.size()) + (sememe ? " sememes" : " roles") +
                            "; the table holds " + std::to_string(count));
  }
  // The loop tests the size of the set, not i: a filler that is already among the names does not
  // make the set grow, and the next number is tried. With 1600 distinct sememes and no such clash
  // it adds unused0001 to unused0010.
  for (int i = 1; unique.size() < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, filler, i);
    unique.insert(name);
  }
  return unique;
}

}  // namespace

const std::vector<std::string>& RequiredSememes() {
  static const std::vector<std::string> names(std::begin(kKeySememeNames),
                                              std::end(kKeySememeNames));
  return names;
}

// Walks the required list rather than the set, which is what keeps the result in the library's
// order.
std::vector<std::string> MissingKeySememes(const std::vector<std::string>& sememes) {
  const std::set<std::string> present(sememes.begin(), sememes.end());
  std::vector<std::string> missing;
  for (const std::string& key : RequiredSememes()) {
    if (present.count(key) == 0) missing.push_back(key);
  }
  return missing;
}

// Text comes back even when names were reported, so a caller has to look at diag before using it.
std::string NameTableText(const std::vector<std::string>& sememes,
                          const std::vector<std::string>& roles, const std::string& source,
                          Diagnostics* diag) {
  // 未用 ("unused") in GBK. std::set orders std::string by unsigned bytes, the file's order.
  const auto all_sememes = Complete(sememes, kSememeNames, kMaxSememeName, true,
                                    "unused%04d|\xCE\xB4\xD3\xC3", source, diag);
  const auto all_roles =
      Complete(roles, kRoleNames, kMaxRoleName, false, "unusedRole%02d", source, diag);
  std::string out = "[sememes]\r\n";
  for (const std::string& name : all_sememes) out += name + "\r\n";
  out += "\r\n[roles]\r\n";
  for (const std::string& name : all_roles) out += name + "\r\n";
  return out;
}

}  // namespace veltra::compiler
