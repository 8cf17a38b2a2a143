// tree_views.h: the ontology trees as the commands and the web server show them: parts of a
// tree, nodes found with their position paths, drawings, and their JSON documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output.h"
#include "trees.h"

namespace veltra_host {

struct TreeMatch {
  int tree;
  int depth;
  std::vector<int32_t> positions;  // the node's place among its siblings, at each depth
  std::vector<std::string> path;   // the names from the root down to the node
  int index;                       // in the tree's nodes
};

// The name as VLocateNode takes it (GBK): one part of "english|中文", Chinese converted to
// simplified characters when convert is set (*simplified then receives the converted name,
// or "" when nothing changed). Throws InputError for text with no GBK form.
std::string LocatorName(std::string name, bool convert, std::string* simplified);

// Finds a node in tree with the library's locator: English names match the part before "|",
// Chinese names the part after it (in tree 6, the whole name). The library's tree cursor is
// used: one caller at a time.
std::optional<TreeMatch> Locate(int tree, const std::string& gbk_name);

// The node at index and its descendants, down to depth levels below it (-1: all).
std::vector<TreeNode> Subtree(const std::vector<TreeNode>& nodes, size_t index, int depth);
// The nodes down to depth levels below the roots (-1: all).
std::vector<TreeNode> TopLevels(const std::vector<TreeNode>& nodes, int depth);

// The library's own drawing of a tree, in UTF-8 with LF line ends (the library's drawing
// state is used: one caller at a time).
std::string DrawText(int tree, const std::vector<TreeNode>& nodes);
// A Graphviz digraph, one node per tree node, edges from parent to child.
std::string DrawDot(int tree, const std::vector<TreeNode>& nodes);
// The tree as nested {"name", "children"} objects, one array of roots.
Json DrawJson(const std::vector<TreeNode>& nodes);

// The documents of tree list ("trees": tree, nodes, roots), tree walk (tree, "nodes": depth,
// name) and tree find (name, "matches": tree, depth, positions, name, path).
Json TreeListJson(const Trees& trees);
Json TreeWalkJson(int tree, const std::vector<TreeNode>& nodes);
Json TreeFindJson(const std::string& name, const std::vector<TreeMatch>& matches);
// The document of tree draw: tree, format ("text", "dot" or "json"), and text, dot or roots.
Json TreeDrawJson(int tree, const std::string& format, const std::vector<TreeNode>& nodes);

}  // namespace veltra_host
