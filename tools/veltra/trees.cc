// trees.cc: walking the trees through the library's tree cursor.
#include "trees.h"

#include <algorithm>

#include "errors.h"
#include "text.h"

namespace veltra_host {

std::vector<TreeNode> ReadTree(int tree) {
  std::vector<TreeNode> nodes;
  VPutNewTree(tree);
  for (;;) {
    // The depth is asked for before the name because it also signals the end of the tree.
    const int32_t depth = VNextTreeNodeDepth();
    // Stopping at a depth outside the range lets IndexOfPosition use the depths as array indexes
    // without a check of its own.
    if (depth == VELTRA_TREE_END || depth < 0 || depth >= VELTRA_TREE_POSITIONS) break;
    const char* text = VGetNewNode();
    if (text == nullptr) break;
    nodes.push_back({depth, ToUtf8(text)});
  }
  return nodes;
}

Trees ReadTrees() {
  Trees trees;
  // Trees are added in number order, empty ones too, so an index into the result is the tree
  // number.
  for (int tree = 0; tree < VELTRA_TREE_COUNT; ++tree) trees.push_back(ReadTree(tree));
  return trees;
}

std::string ResolveSememe(const std::string& name) {
  // A full name returns before the trees are read, and is not looked up in them.
  if (name.find('|') != std::string::npos) return name;
  return ResolveSememe(name, ReadTrees());
}

std::string ResolveSememe(const std::string& name, const Trees& trees) {
  if (name.find('|') != std::string::npos) return name;
  CheckUtf8(name, "the sememe");
  const bool english = IsAscii(name);
  const std::string wanted = english ? name : Simplify(name);
  std::vector<std::string> found;
  for (size_t tree = 0; tree < trees.size(); ++tree) {
    if (!IsSememeTree(static_cast<int>(tree))) continue;
    for (const TreeNode& node : trees[tree]) {
      const size_t bar = node.name.find('|');
      if (bar == std::string::npos) continue;
      const std::string part = english ? node.name.substr(0, bar) : node.name.substr(bar + 1);
      // The same full name may stand at several nodes; counting it once keeps such a repeat from
      // being reported as ambiguous.
      if (part == wanted && std::find(found.begin(), found.end(), node.name) == found.end()) {
        found.push_back(node.name);
      }
    }
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    throw InputError("no sememe named " + name +
                     " in the trees; give its full name, as english|中文");
  }
  std::string list;
  for (const std::string& candidate : found) list += (list.empty() ? "" : ", ") + candidate;
  throw InputError(name + " names several sememes: " + list + "; give the full name");
}

// Walks the items between commas. For "{agent=a|b,*human|人}" the brace goes, the first item is
// skipped for its "=", and the second loses "*" and "}" to give "human|人".
std::string FirstPlainSememe(const std::string& def) {
  std::string list = def;
  if (!list.empty() && list.front() == '{') list = list.substr(1);
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    if (!item.empty() && item.front() == '(') break;  // the extra text holds no items
    if (item.find('=') == std::string::npos) {
      // Mark symbols stand in front of the name, which starts with an English letter.
      const size_t letter =
          item.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
      if (letter != std::string::npos) item = item.substr(letter);
      while (!item.empty() && item.back() == '}') item.pop_back();
      // An item without "|" is no full sememe name, so the search goes on to the next one.
      if (item.find('|') != std::string::npos) return item;
    }
    // After the last item end is the text's size, so start passes it and the loop ends.
    start = end + 1;
  }
  return "";
}

}  // namespace veltra_host
