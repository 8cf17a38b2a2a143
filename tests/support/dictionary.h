// dictionary.h: a test dictionary stated in a few lines, written as VeltraCDR.idx and
// Veltra.idx into the current directory.
//
//   Dictionary d;
//   d.Add({.wc = "人", .we = "person", .def = "human|人"});
//   d.Add({.wc = "工人", .we = "worker", .def = "human|人,#occupation|职位"});
//   d.Write();                       // then VInitial(nullptr, 1) loads it
//
// Texts are given in UTF-8 and stored as GBK. The sememe and role names used by the DEFs are
// collected into the name table by themselves; the 19 key sememes are always there. Records
// are sorted into dictionary order (W_C, DEF text, W_E; equal records keep their order) and
// numbered from 1, and the three indexes are built by the library's own builders.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace veltra::test {

struct Entry {
  std::string wc{}, gc{}, ec{}, we{}, ge{}, ee{}, def{};
};

struct TreeNode {
  int depth;
  std::string text;
};

// The text unit of an entry (GBK), with its NO. line.
std::string UnitText(const Entry& entry, int no = 0);
// The stored form of a unit: a 16-bit length, then the text.
std::string StoredUnit(const std::string& unit_text);

class Dictionary {
 public:
  Dictionary& Add(const Entry& entry);
  // Extra names for the name table (UTF-8), besides those the DEFs use.
  Dictionary& Sememes(const std::vector<std::string>& names);
  Dictionary& Roles(const std::vector<std::string>& names);
  // Tree t (0 to 10) as nodes in depth-first order; trees not given are empty.
  Dictionary& Tree(int t, const std::vector<TreeNode>& nodes);
  // Counterpart pairs by sememe name; stored sorted by key, counterparts in the given order.
  Dictionary& ValuePairs(const std::vector<std::pair<std::string, std::string>>& pairs);
  Dictionary& HeadPairs(const std::vector<std::pair<std::string, std::string>>& pairs);

  // Writes VeltraCDR.idx and Veltra.idx into the current directory.
  void Write() const;
  // Writes only VeltraCDR.idx.
  void WriteNames() const;
  // The same dictionary with its names, trees and pairs but no records.
  Dictionary WithoutEntries() const;
  const std::vector<Entry>& entries() const { return entries_; }

  // The GBK sememe and role names the name table holds, besides fillers and key sememes.
  std::vector<std::string> SememeNamesGbk() const;
  std::vector<std::string> RoleNamesGbk() const;

 private:
  std::vector<Entry> entries_;
  std::vector<std::string> sememes_, roles_;
  std::vector<TreeNode> trees_[11];
  std::vector<std::pair<std::string, std::string>> value_pairs_, head_pairs_;
};

}  // namespace veltra::test
