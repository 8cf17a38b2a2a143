// dictionary.cc: building test dictionaries with the library's own record and index code.
#include "support/dictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <set>

#include "engine/le_bytes.h"
#include "engine/messages.h"
#include "files/image_builder.h"
#include "files/index_image.h"
#include "files/name_tables.h"
#include "records/record_order.h"
#include "records/text_unit.h"
#include "support/gbk.h"
#include "support/name_table_file.h"
#include "support/temp_dir.h"

namespace veltra::test {
namespace {

// Ends the whole test program, so no test goes on with a half-written dictionary.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "test dictionary: %s\n", what.c_str());
  std::abort();
}

// Sememe names (english|chinese) and role names (before "=") of a UTF-8 DEF text. UTF-8
// bytes of Chinese characters are all 0x80 or above, so the punctuation below is real.
void CollectNames(const std::string& def, std::set<std::string>* sememes,
                  std::set<std::string>* roles) {
  // A name starts at an ASCII letter and its Chinese half runs up to punctuation or a space.
  // "human|人,#occupation|职位" gives "human|人" and "occupation|职位": the "#" cannot start a match and
  // is passed over.
  static const std::regex sememe("[A-Za-z][A-Za-z0-9_ '\\-]*\\|[^,=(){}\\s]+");
  // A role has to stand at the start of the text or right after a comma or an opening bracket. In
  // "{agent=human|人}" the whole match is "{agent=", and group 2 holds just "agent".
  static const std::regex role("(^|[,{(])([A-Za-z][A-Za-z0-9_\\-]*)=");
  for (std::sregex_iterator it(def.begin(), def.end(), sememe), end; it != end; ++it) {
    sememes->insert(it->str());
  }
  for (std::sregex_iterator it(def.begin(), def.end(), role), end; it != end; ++it) {
    roles->insert((*it)[2].str());
  }
}

// The result keeps the order of the UTF-8 set, which need not be GBK order; SortedSememes and
// SortedRoles sort the converted bytes again for the file.
std::vector<std::string> ToGbk(const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(Gbk(n));
  return out;
}

}  // namespace

// Every label is written even when its field is empty, so a unit has the same eight lines whatever
// the entry sets. The number is padded to six digits: 12 becomes "NO.=000012".
std::string UnitText(const Entry& e, int no) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06d", no);
  return "NO.=" + std::string(digits) + "\r\nW_C=" + Gbk(e.wc) + "\r\nG_C=" + Gbk(e.gc) +
         "\r\nE_C=" + Gbk(e.ec) + "\r\nW_E=" + Gbk(e.we) + "\r\nG_E=" + Gbk(e.ge) +
         "\r\nE_E=" + Gbk(e.ee) + "\r\nDEF=" + Gbk(e.def) + "\r\n";
}

std::string StoredUnit(const std::string& text) {
  std::string out(2, '\0');
  // The low byte of the length goes first: a text of 300 bytes (0x012C) starts with 2C 01. Two
  // bytes hold lengths up to 65535, so the text must not be longer.
  out[0] = static_cast<char>(text.size() & 0xFF);
  out[1] = static_cast<char>(text.size() >> 8);
  return out + text;
}

Dictionary& Dictionary::Add(const Entry& entry) {
  entries_.push_back(entry);
  return *this;
}

Dictionary& Dictionary::Sememes(const std::vector<std::string>& names) {
  sememes_.insert(sememes_.end(), names.begin(), names.end());
  return *this;
}

Dictionary& Dictionary::Roles(const std::vector<std::string>& names) {
  roles_.insert(roles_.end(), names.begin(), names.end());
  return *this;
}

// Replaces the nodes given earlier for the same tree, unlike Add, Sememes, Roles and the pair
// methods, which append.
Dictionary& Dictionary::Tree(int t, const std::vector<TreeNode>& nodes) {
  if (t < 0 || t >= 11) Fail("tree number out of range");
  trees_[t] = nodes;
  return *this;
}

Dictionary& Dictionary::ValuePairs(const std::vector<std::pair<std::string, std::string>>& p) {
  value_pairs_.insert(value_pairs_.end(), p.begin(), p.end());
  return *this;
}

Dictionary& Dictionary::HeadPairs(const std::vector<std::pair<std::string, std::string>>& p) {
  head_pairs_.insert(head_pairs_.end(), p.begin(), p.end());
  return *this;
}

// Joins the extra names, the names found in the DEFs and both sides of each pair. The set drops
// duplicates, and adding the pair names here is what lets Write look them up later.
std::vector<std::string> Dictionary::SememeNamesGbk() const {
  std::set<std::string> sememes(sememes_.begin(), sememes_.end()), roles;
  for (const Entry& e : entries_) CollectNames(e.def, &sememes, &roles);
  // The braces form a list of two strings, so key and counterpart go in as separate names.
  for (const auto& [k, v] : value_pairs_) sememes.insert({k, v});
  for (const auto& [k, v] : head_pairs_) sememes.insert({k, v});
  return ToGbk(sememes);
}

std::vector<std::string> Dictionary::RoleNamesGbk() const {
  std::set<std::string> sememes, roles(roles_.begin(), roles_.end());
  for (const Entry& e : entries_) CollectNames(e.def, &sememes, &roles);
  for (const std::string& r : DefaultRoleNames()) roles.insert(r);
  return ToGbk(roles);
}

Dictionary Dictionary::WithoutEntries() const {
  // The copy brings along trees, pairs and extra names; the DEF names have to be added to it
  // before its entries are cleared, since they are otherwise found only by reading the entries.
  Dictionary empty = *this;
  // Keep every name the entries used, so both dictionaries share one name table.
  std::set<std::string> sememes, roles;
  for (const Entry& e : entries_) CollectNames(e.def, &sememes, &roles);
  empty.sememes_.insert(empty.sememes_.end(), sememes.begin(), sememes.end());
  empty.roles_.insert(empty.roles_.end(), roles.begin(), roles.end());
  empty.entries_.clear();
  return empty;
}

void Dictionary::WriteNames() const { WriteNameTable(SememeNamesGbk(), RoleNamesGbk()); }

// The name table is written and read back first, because packing the entries and resolving the
// pairs both look names up in it. Records, pairs and trees are then handed to the builder, and the
// finished image is written last. Any failure on the way ends the program.
void Dictionary::Write() const {
  WriteNames();
  auto table = std::make_unique<NameTableSet>();
  if (!ReadNameTables(table.get())) Fail("name table rejected");
  const NameTables names = table->view();

  // Pack every entry, then put the records into dictionary order.
  std::vector<std::vector<uint8_t>> records;
  for (const Entry& e : entries_) {
    const std::string unit = UnitText(e);
    // The first byte of a packed record is its length, so 256 bytes hold the longest one possible;
    // the resize below then cuts the buffer to that length.
    std::vector<uint8_t> record(256);
    int32_t no = 0;
    if (ParseUnitChecked(names, unit.data(), unit.size(), record.data(), &no) != UnitError::kNone) {
      Fail("entry does not pack: " + e.wc + " / " + e.def);
    }
    record.resize(record[0]);
    records.push_back(std::move(record));
  }
  std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
    return CompareRecords(names, a.data(), b.data()) < 0;
  });
  ImageBuilder builder;
  for (const auto& record : records) {
    if (!builder.AddRecord(record.data())) Fail("too many records");
  }

  // Pair tables: keys ascending, counterparts of one key in the order given.
  auto pairs = [&](const std::vector<std::pair<std::string, std::string>>& named,
                   std::vector<uint8_t>* keys, std::vector<uint8_t>* values) {
    std::vector<std::pair<int, int>> p;
    for (const auto& [k, v] : named) {
      // Both names are resolved to their index in the table just read; a negative index means the
      // table lacks the name.
      const int ks = FindSememe(names, Gbk(k).c_str()), vs = FindSememe(names, Gbk(v).c_str());
      if (ks < 0 || vs < 0) Fail("pair names an unknown sememe");
      p.push_back({ks, vs});
    }
    // Only the key is compared, and the sort is stable: (5,9), (2,7), (5,3) become keys 2, 5, 5
    // with counterparts 7, 9, 3.
    std::stable_sort(p.begin(), p.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Two bytes for each number and one extra zero slot at the end: three pairs take 8 bytes in
    // each array. The returned count leaves the extra slot out, and with no pairs the arrays still
    // hold two bytes.
    keys->assign(2 * (p.size() + 1), 0);
    values->assign(2 * (p.size() + 1), 0);
    for (size_t i = 0; i < p.size(); ++i) {
      StoreLe16(keys->data() + 2 * i, static_cast<uint16_t>(p[i].first));
      StoreLe16(values->data() + 2 * i, static_cast<uint16_t>(p[i].second));
    }
    return static_cast<uint16_t>(p.size());
  };
  std::vector<uint8_t> vk, vv, hk, hv;
  const uint16_t value_pairs = pairs(value_pairs_, &vk, &vv);
  const uint16_t head_pairs = pairs(head_pairs_, &hk, &hv);
  builder.SetValuePairs(value_pairs, vk.data(), vv.data());
  builder.SetHeadPairs(head_pairs, hk.data(), hv.data());

  std::vector<uint8_t> tree_area;
  int32_t tree_starts[11];
  // All trees share one byte area, and each start is an offset into it. A tree closes with 0xFF,
  // so an empty tree is that single byte and still has a valid start.
  for (int t = 0; t < 11; ++t) {
    tree_starts[t] = static_cast<int32_t>(tree_area.size());
    for (const TreeNode& node : trees_[t]) {
      const std::string text = Gbk(node.text);
      tree_area.push_back(static_cast<uint8_t>(node.depth));
      // The length counts the closing zero. "human|人" is 8 bytes in GBK, so its node is the depth,
      // the length 9, the 8 bytes and a zero, 11 bytes in all.
      tree_area.push_back(static_cast<uint8_t>(text.size() + 1));
      tree_area.insert(tree_area.end(), text.begin(), text.end());
      tree_area.push_back(0);
    }
    tree_area.push_back(0xFF);
  }
  builder.SetTrees(tree_starts, tree_area.data(), tree_area.size());

  std::string message;
  const std::unique_ptr<FileBuffer> image = builder.Build(&message);
  if (image == nullptr) FatalMessage(message.c_str());
  WriteIndexImage(*image);
}

}  // namespace veltra::test
