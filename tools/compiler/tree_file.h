// tree_file.h: the ontology tree sources and the tree area they become.
//
// A tree source holds one node a line, in depth-first order (a node, then its descendants,
// then its next sibling). The indentation gives the depth: two spaces per level, so a root
// has none and its children two. Tabs are not indentation. A node's depth is at most one
// more than the depth of the node before it, the first node is a root, and depths stay below
// 16. Empty lines are skipped; spaces and tabs at the end of a line are dropped.
//
// Node texts are GBK, at most 191 bytes. In every tree but tree 6 a text is a sememe-style
// name, an English part, "|" and a Chinese part, and its "|" stands within the first 32
// bytes; in tree 6 the whole text is the name and is at most 31 bytes. These are the limits
// within which the library finds a node by name.
//
// Tree area (the image's last section): for each of the 11 trees, its nodes, then one byte
// 0xFF. A node is its depth byte, a length byte (text bytes plus the NUL) and the text with
// its NUL. One tree, its end byte included, takes at most 102400 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source_file.h"

namespace veltra::compiler {

constexpr int kTrees = 11;
constexpr int kNameTree = 6;  // the tree whose texts are whole names
constexpr int kMaxTreeDepth = 15;
constexpr size_t kMaxNodeText = 191;
constexpr size_t kMaxBarOffset = 31;  // the "|" (tree 6: the NUL) lies in the first 32 bytes
constexpr size_t kMaxTreeBytes = 102400;
constexpr uint8_t kTreeEnd = 0xFF;

struct TreeNode {
  int depth;
  std::string text;
};

// The nodes of tree number tree from its source; errors for every line that breaks the rules.
std::vector<TreeNode> ReadTree(const SourceFile& file, int tree, Diagnostics* diag);

// The tree area of the 11 trees, and each tree's start in it.
struct TreeArea {
  std::vector<uint8_t> bytes;
  int32_t starts[kTrees] = {};
};
TreeArea BuildTreeArea(const std::vector<TreeNode> (&trees)[kTrees]);

// Bytes one tree takes in the area, its end byte included.
size_t TreeBytes(const std::vector<TreeNode>& nodes);

}  // namespace veltra::compiler
