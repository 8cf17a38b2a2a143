// tree_file.cc: reading tree sources and laying out the tree area.
#include "compiler/tree_file.h"

#include <string_view>

namespace veltra::compiler {

namespace {

// Turns tree sources into lists of nodes and packs the lists into one byte area. ReadTree checks
// each line, reports a bad one and goes on, so one pass can show errors from many lines.
// BuildTreeArea checks nothing itself: it relies on the limits ReadTree keeps, which let a depth
// and a text length fit in one byte each. TreeBytes computes the size of the same layout without
// building it, so the two must change together.
constexpr int kIndentPerLevel = 2;

// Offset of the first "|" byte, which the library takes as the separator, when it is a
// character of its own (not the second byte of a Chinese one); npos otherwise.
size_t BarOffset(std::string_view text) {
  // Only the first 0x7C byte counts; a later one is not tried. The loop steps over two-byte
  // characters: in 0x81 0x7C the bar at offset 1 is reached as a second byte, so the result is
  // npos.
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos) return bar;
  for (size_t i = 0; i < bar; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80 && ++i == bar) return std::string_view::npos;
  }
  return bar;
}

}  // namespace

std::vector<TreeNode> ReadTree(const SourceFile& file, int tree, Diagnostics* diag) {
  std::vector<TreeNode> nodes;
  // With -1 here the depth test below admits only depth 0 for the first node.
  int previous_depth = -1;
  for (const SourceLine& line : file.Lines(diag)) {
    std::string_view text = line.text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) continue;
    // Trailing blanks are gone and the text is not empty, so some byte other than a space exists
    // and indent is never npos.
    const size_t indent = text.find_first_not_of(' ');
    if (text[indent] == '\t') {
      diag->Error(file.name(), line.number, static_cast<int>(indent) + 1,
                  "a tab in the indentation; indent by two spaces per level");
      continue;
    }
    if (indent % kIndentPerLevel != 0) {
      diag->Error(file.name(), line.number, 1,
                  "an odd number of spaces; indent by two spaces per level");
      continue;
    }
    const int depth = static_cast<int>(indent / kIndentPerLevel);
    text.remove_prefix(indent);
    const int column = static_cast<int>(indent) + 1;
    if (depth > kMaxTreeDepth) {
      diag->Error(file.name(), line.number, 1,
                  "depth " + std::to_string(depth) + "; a tree is at most 16 levels deep");
      continue;
    }
    // Only going deeper is limited; a line may climb back over several levels at once, as from
    // depth 5 to 1.
    if (depth > previous_depth + 1) {
      diag->Error(file.name(), line.number, 1,
                  previous_depth < 0
                      ? std::string("the first node of a tree must be a root (no indentation)")
                      : "depth " + std::to_string(depth) + " under a node of depth " +
                            std::to_string(previous_depth) + "; go one level deeper at a time");
      continue;
    }
    // Set before the text is checked, so a node refused for its text still counts as a parent and
    // its children draw no misleading depth errors.
    previous_depth = depth;
    // Must precede BarOffset, which assumes that every lead byte has its trail byte.
    if (!CheckGbk(file, line.number, column, text, diag)) continue;
    if (text.size() > kMaxNodeText) {
      diag->Error(file.name(), line.number, column,
                  "the node text is " + std::to_string(text.size()) + " bytes; at most " +
                      std::to_string(kMaxNodeText));
      continue;
    }
    // 31 bytes and the NUL fill the 32 bytes in which a name must end.
    if (tree == kNameTree && text.size() > kMaxBarOffset) {
      diag->Error(file.name(), line.number, column,
                  "a name in tree 6 is at most " + std::to_string(kMaxBarOffset) + " bytes");
      continue;
    }
    if (tree != kNameTree) {
      const size_t bar = BarOffset(text);
      if (bar == std::string_view::npos || bar > kMaxBarOffset) {
        diag->Error(file.name(), line.number, column,
                    "a node is english|chinese, with its \"|\" in the first 32 bytes");
        continue;
      }
    }
    nodes.push_back({depth, std::string(text)});
  }
  return nodes;
}

// An empty tree takes 1 byte, its end byte. A node adds its text and 3 bytes more, so a tree with
// one 10-byte text takes 14.
size_t TreeBytes(const std::vector<TreeNode>& nodes) {
  size_t bytes = 1;
  for (const TreeNode& node : nodes) bytes += 2 + node.text.size() + 1;
  return bytes;
}

TreeArea BuildTreeArea(const std::vector<TreeNode> (&trees)[kTrees]) {
  TreeArea area;
  for (int t = 0; t < kTrees; ++t) {
    area.starts[t] = static_cast<int32_t>(area.bytes.size());
    for (const TreeNode& node : trees[t]) {
      area.bytes.push_back(static_cast<uint8_t>(node.depth));
      // The NUL is counted: the longest text, 191 bytes, gives 192. Depths stop at 15, so a depth
      // byte cannot be mistaken for the 0xFF that ends a tree.
      area.bytes.push_back(static_cast<uint8_t>(node.text.size() + 1));
      area.bytes.insert(area.bytes.end(), node.text.begin(), node.text.end());
      area.bytes.push_back(0);
    }
    // Written for an empty tree too, so each tree has a start of its own.
    area.bytes.push_back(kTreeEnd);
  }
  return area;
}

}  // namespace veltra::compiler
