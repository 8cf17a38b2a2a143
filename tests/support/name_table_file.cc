// name_table_file.cc: building name-table files for tests.
#include "support/name_table_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "support/gbk.h"
#include "support/temp_dir.h"

namespace veltra::test {
namespace {

// Brings names up to exactly count entries. The set sorts them and drops duplicates, so a key
// sememe that a test also names takes one slot.
std::vector<std::string> Complete(std::vector<std::string> names, size_t count,
                                  const char* filler) {
  std::set<std::string> unique(names.begin(), names.end());
  // The loop watches the size of the set, not i, so a filler equal to a given name adds nothing
  // and the next number is tried. With 3 names besides the 19 key sememes, 22 slots are taken and
  // fillers 0000 to 1587 fill the other 1588.
  for (int i = 0; unique.size() < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, filler, i);
    unique.insert(name);
  }
  // Reached with a different size only when the given names alone exceed the slots.
  if (unique.size() != count) {
    std::fprintf(stderr, "name table fixture: %zu names, %zu slots\n", unique.size(), count);
    std::abort();
  }
  // std::string compares bytes as unsigned char, which is the table's order.
  return std::vector<std::string>(unique.begin(), unique.end());
}

}  // namespace

const std::vector<std::string>& KeySememeNames() {
  // Converted to GBK once, on the first call; later calls return the same list.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const char* n :
         {"aValue|属性值", "desired|良", "part|部件", "undesired|莠", "attribute|属性",
          "material|材料", "human|人", "tool|用具", "InstitutePlace|场所", "time|时间",
          "place|地方", "building|建筑物", "house|房屋", "room|房间", "facilities|设施",
          "organization|组织", "institution|机构", "army|军队", "community|团体"}) {
      v.push_back(Gbk(n));
    }
    return v;
  }();
  return names;
}

const std::vector<std::string>& DefaultRoleNames() {
  // Plain ASCII has the same bytes in UTF-8 and GBK, so these names serve both the UTF-8 sets in
  // Dictionary and the GBK table without conversion.
  static const std::vector<std::string> names = {"agent",      "patient",  "location", "time",
                                                 "quantity",   "modifier", "host",     "content",
                                                 "instrument", "scope"};
  return names;
}

std::vector<std::string> SortedSememes(const std::vector<std::string>& sememes,
                                       bool with_key_sememes) {
  std::vector<std::string> all = sememes;
  // Without the key sememes their slots go to fillers, so the table still has its full count.
  if (with_key_sememes) all.insert(all.end(), KeySememeNames().begin(), KeySememeNames().end());
  return Complete(all, 1610, "zfiller%04d|x");
}

std::vector<std::string> SortedRoles(const std::vector<std::string>& roles) {
  // The ten default roles leave 62 slots, filled by zrole00 to zrole61.
  return Complete(roles, 72, "zrole%02d");
}

// Two sections, each a bracketed heading and one name per line, with a blank line between them;
// every line ends in CR LF.
std::string NameTableFile(const std::vector<std::string>& sememes,
                          const std::vector<std::string>& roles, bool with_key_sememes) {
  std::string out = "[sememe names]\r\n";
  for (const std::string& name : SortedSememes(sememes, with_key_sememes)) out += name + "\r\n";
  out += "\r\n[role names]\r\n";
  for (const std::string& name : SortedRoles(roles)) out += name + "\r\n";
  return out;
}

void WriteNameTable(const std::vector<std::string>& sememes, const std::vector<std::string>& roles,
                    bool with_key_sememes) {
  WriteFile("VeltraCDR.idx", NameTableFile(sememes, roles, with_key_sememes));
}

}  // namespace veltra::test
