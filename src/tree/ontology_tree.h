// ontology_tree.h: the tree nodes carried by the index image, and matching a node by name.
//
// A tree is its nodes in depth-first order (a node, its descendants, its next sibling),
// followed by one byte 0xFF. TreeStarts[t] is the position in TreeArea of tree t's first node.
//
//   OFFSET   SIZE     CONTENT
//   0        1        depth, 0 for a root, 0 to 15; 0xFF here ends the tree
//   1        1        length of the text, NUL included
//   2        length   the node's name, GBK, ending with its NUL
#pragma once

#include <cstdint>
#include <memory>

#include "engine/limits.h"

namespace veltra {

constexpr int kNodeHead = 2;        // depth and length bytes
constexpr int kNodeWorkCopy = 192;  // a node text as VLocateNode compares it, NUL included
constexpr int kSeparatorWindow = 32;

// Whether a node text matches a searched name. The separator is the first "|" within the
// first 32 bytes of text. An English name (first byte below 0x80) is compared with the part
// before it; a Chinese name with the two-byte characters right after it. When whole is set
// (the tree whose texts are whole names) every name is compared with the whole text, whose
// NUL must then lie within the first 32 bytes. A text with no separator there matches nothing.
bool MatchNodeName(const char* text, const char* name, bool whole);

// What the tree operations change: the cursor shared by the tree walks, and the drawing under
// way. A reload or commit resets the cursor and drops the drawing; branch_open stays.
struct TreeState {
  int32_t cursor = 0;                     // byte position in the tree area of the next node
  std::unique_ptr<char[]> text;           // kTreeTextSize bytes while a drawing is under way
  int32_t text_length = 0;                // bytes of the drawing, its NUL not counted
  uint8_t branch_open[kTreeDepths] = {};  // per depth: the vertical line there is still open
};

}  // namespace veltra
