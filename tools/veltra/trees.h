// trees.h: the ontology trees read node by node, and sememe names found in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltra.h"

namespace veltra_host {

struct TreeNode {
  int depth = 0;
  std::string name;  // UTF-8
};

// The nodes of tree (0 to VELTRA_TREE_COUNT - 1) in stored order, depth first.
std::vector<TreeNode> ReadTree(int tree);

// Every tree, by number. The trees never change: a commit writes them back as they were.
using Trees = std::vector<std::vector<TreeNode>>;
Trees ReadTrees();

// Tree 6 holds plain names (roles); the others hold sememes "english|中文".
inline bool IsSememeTree(int tree) { return tree != 6; }

// The full sememe name ("english|中文") for a name given as "english|中文", as its English
// part or as its Chinese part, found among the tree nodes. Throws InputError when no node or
// more than one distinct node has that part.
std::string ResolveSememe(const std::string& name);
// The same among trees already read.
std::string ResolveSememe(const std::string& name, const Trees& trees);

// The first sememe of a DEF text that stands without a role, or "" when there is none.
std::string FirstPlainSememe(const std::string& def);

}  // namespace veltra_host
