// tree_views.cc: locating nodes, cutting and drawing trees, and their documents.
#include "tree_views.h"

#include <fstream>
#include <iterator>

#include "library.h"
#include "system.h"
#include "text.h"

namespace veltra_host {

namespace {

// The index in nodes of the node at depth whose places among its siblings are positions (as
// VLocateNode reports them), or -1.
int IndexOfPosition(const std::vector<TreeNode>& nodes, int depth, const int32_t* positions) {
  // count[k] is how many nodes have been seen at depth k under the current parent, so in
  // depth-first order count[k] - 1 is the latest one's place. With depths 0, 1, 1, 0, 1 and
  // positions 1, 0 at depth 1, the counts at the last node are 2 and 1, which match, and 4 is
  // returned.
  int32_t count[VELTRA_TREE_POSITIONS] = {};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int d = nodes[i].depth;
    ++count[d];
    // A new node starts with no children, so the deeper counts return to 0; without this the last
    // node of that example would get place 2 instead of 0.
    for (int k = d + 1; k < VELTRA_TREE_POSITIONS; ++k) count[k] = 0;
    if (d != depth) continue;
    bool same = true;
    for (int k = 0; k <= d && same; ++k) same = count[k] - 1 == positions[k];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// The names from the root down to the node at index.
std::vector<std::string> PathTo(const std::vector<TreeNode>& nodes, int index) {
  std::vector<std::string> path;
  int depth = nodes[index].depth;
  path.push_back(nodes[index].name);
  // The nearest earlier node with a smaller depth is the parent. Lowering depth at each step skips
  // siblings and their subtrees: from the last of depths 0, 1, 2, 2 the walk takes nodes 1 and 0,
  // then stops.
  for (int i = index - 1; i >= 0 && depth > 0; --i) {
    if (nodes[i].depth < depth) {
      path.insert(path.begin(), nodes[i].name);
      depth = nodes[i].depth;
    }
  }
  return path;
}

// Whether a later sibling follows the node at index (the drawing needs to know).
bool HasLaterSibling(const std::vector<TreeNode>& nodes, size_t index) {
  for (size_t j = index + 1; j < nodes.size(); ++j) {
    // A shallower node ends the parent's children, so an equal depth beyond it belongs to another
    // parent. This test has to come before a match is accepted further on.
    if (nodes[j].depth < nodes[index].depth) return false;
    if (nodes[j].depth == nodes[index].depth) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Comparing single bytes relies on UTF-8, where no byte of a multibyte character equals a
    // quote or backslash; in GBK a second byte can be a backslash.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string LocatorName(std::string name, bool convert, std::string* simplified) {
  simplified->clear();
  // "human|人" becomes "human", while a name that starts with "|" stays whole, since the part
  // before the bar would be empty.
  if (const size_t bar = name.find('|'); bar != std::string::npos && bar > 0) {
    name = name.substr(0, bar);
  }
  CheckUtf8(name, "the name");
  if (!IsAscii(name) && convert) {
    const std::string converted = Simplify(name);
    if (converted != name) *simplified = converted;
    name = converted;
  }
  return ToGbk(name, "the name");
}

std::optional<TreeMatch> Locate(int tree, const std::string& gbk_name) {
  int32_t depth = 0;
  int32_t positions[VELTRA_TREE_POSITIONS] = {};
  const bool found =
      LibraryCall([&] { return VLocateNode(tree, &depth, positions, gbk_name.c_str()) != 0; });
  // The depth bounds both the copy out of positions and the comparison in IndexOfPosition, so a
  // value outside the array counts as not found.
  if (!found || depth < 0 || depth >= VELTRA_TREE_POSITIONS) return std::nullopt;
  const std::vector<TreeNode> nodes = ReadTree(tree);
  const int index = IndexOfPosition(nodes, depth, positions);
  if (index < 0) return std::nullopt;
  return TreeMatch{tree, depth, std::vector<int32_t>(positions, positions + depth + 1),
                   PathTo(nodes, index), index};
}

std::vector<TreeNode> Subtree(const std::vector<TreeNode>& nodes, size_t index, int depth) {
  if (index >= nodes.size()) return {};
  // The descendants are the unbroken run of deeper nodes after index: for depths 0, 1, 2, 1 and
  // index 1, end stops at 3.
  size_t end = index + 1;
  while (end < nodes.size() && nodes[end].depth > nodes[index].depth) ++end;
  std::vector<TreeNode> part(nodes.begin() + index, nodes.begin() + end);
  return TopLevels(part, depth);
}

std::vector<TreeNode> TopLevels(const std::vector<TreeNode>& nodes, int depth) {
  std::vector<TreeNode> part = nodes;
  if (depth >= 0 && !part.empty()) {
    // Nodes keep their depths from the full tree, so the limit counts from the first node: a part
    // starting at depth 3 and cut with depth 1 keeps depths 3 and 4.
    const int limit = part.front().depth + depth;
    std::erase_if(part, [&](const TreeNode& node) { return node.depth > limit; });
  }
  return part;
}

std::string DrawText(int tree, const std::vector<TreeNode>& nodes) {
  sys::TempDir scratch;
  const std::string path = (scratch.path() / "tree.txt").string();
  LibraryCall([&] {
    if (VExportTree(tree) == 0) return;
    for (size_t i = 0; i < nodes.size(); ++i) {
      // The library is given one code per node and no name or depth, so the order of nodes is all
      // that ties a code to its node.
      const int code =
          HasLaterSibling(nodes, i) ? VELTRA_DRAW_HAS_SIBLING : VELTRA_DRAW_LAST_SIBLING;
      if (VExportTree(code) == 0) break;
    }
    VSaveOntologyTree(path.c_str());
  });
  std::ifstream file(path, std::ios::binary);
  const std::string gbk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::string text;
  for (char c : ToUtf8(gbk)) {
    if (c != '\r') text += c;
  }
  return text;
}

std::string DrawDot(int tree, const std::vector<TreeNode>& nodes) {
  std::string dot = "digraph tree" + std::to_string(tree) + " {\n  node [shape=box];\n";
  std::vector<size_t> parents;  // the open ancestors, one per depth
  for (size_t i = 0; i < nodes.size(); ++i) {
    dot += "  n" + std::to_string(i) + " [label=" + Quoted(nodes[i].name) + "];\n";
    // Entries at this depth or deeper can no longer be parents. With depths 0, 1, 1 the third node
    // cuts the list from two entries to one, so its edge comes from node 0.
    parents.resize(std::min<size_t>(parents.size(), nodes[i].depth));
    if (!parents.empty()) {
      dot += "  n" + std::to_string(parents.back()) + " -> n" + std::to_string(i) + ";\n";
    }
    parents.push_back(i);
  }
  return dot + "}\n";
}

Json DrawJson(const std::vector<TreeNode>& nodes) {
  Json roots = Json::array();
  std::vector<Json*> open;  // the children arrays of the open ancestors
  for (const TreeNode& node : nodes) {
    // This must come before the push_back below, which may move the earlier siblings: the pointers
    // into them are dropped here first.
    open.resize(std::min<size_t>(open.size(), node.depth));
    Json& siblings = open.empty() ? roots : *open.back();
    siblings.push_back({{"name", node.name}, {"children", Json::array()}});
    open.push_back(&siblings.back()["children"]);
  }
  return roots;
}

Json TreeListJson(const Trees& trees) {
  Json list = Json::array();
  for (size_t tree = 0; tree < trees.size(); ++tree) {
    Json roots = Json::array();
    for (const TreeNode& node : trees[tree]) {
      if (node.depth == 0) roots.push_back(node.name);
    }
    list.push_back({{"tree", tree}, {"nodes", trees[tree].size()}, {"roots", roots}});
  }
  return {{"command", "tree list"}, {"trees", list}};
}

Json TreeWalkJson(int tree, const std::vector<TreeNode>& nodes) {
  Json list = Json::array();
  for (const TreeNode& node : nodes) list.push_back({{"depth", node.depth}, {"name", node.name}});
  return {{"command", "tree walk"}, {"tree", tree}, {"nodes", list}};
}

Json TreeFindJson(const std::string& name, const std::vector<TreeMatch>& matches) {
  Json list = Json::array();
  for (const TreeMatch& found : matches) {
    list.push_back({{"tree", found.tree},
                    {"depth", found.depth},
                    {"positions", found.positions},
                    {"name", found.path.back()},
                    {"path", found.path}});
  }
  return {{"command", "tree find"}, {"name", name}, {"matches", list}};
}

Json TreeDrawJson(int tree, const std::string& format, const std::vector<TreeNode>& nodes) {
  Json document = {{"command", "tree draw"}, {"tree", tree}, {"format", format}};
  if (format == "json") {
    document["roots"] = DrawJson(nodes);
  } else {
    // The format doubles as the key of the drawing, and whatever is neither "json" nor "dot" is
    // drawn as text.
    document[format] = format == "dot" ? DrawDot(tree, nodes) : DrawText(tree, nodes);
  }
  return document;
}

}  // namespace veltra_host
