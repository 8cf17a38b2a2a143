// ontology_tree.cc: walking, locating and drawing the ontology trees.
#include "tree/ontology_tree.h"

#include <cstdio>
#include <cstring>

#include "engine/knowledge_base.h"
#include "files/whole_file.h"

namespace veltra {

namespace {

// Tree 6 names its nodes by their whole texts, not by an English and a Chinese part.
constexpr int32_t kWholeNameTree = 6;
// Codes of VExportTree below this start a drawing; the node codes are the second bytes of
// the GBK characters "├" and "└".
constexpr int32_t kFirstNodeCode = 64;
constexpr int32_t kCodeHasSibling = 192;
constexpr int32_t kCodeLastSibling = 184;

constexpr char kVerticalLine[] = "\xa9\xa6";  // │
constexpr char kBranch[] = "\xa9\xc0";        // ├
constexpr char kLastBranch[] = "\xa9\xb8";    // └

bool IsTreeNumber(int32_t tree) { return tree >= 0 && tree < kTreeStartSlots; }

// A node line: indentation (at most 1 + 14 * 3 bytes), mark, " ", text (under 255), CR LF.
class LineBuilder {
 public:
  void Add(const char* text) { Add(text, std::strlen(text)); }
  void Add(const char* text, size_t length) {
    std::memcpy(bytes_ + length_, text, length);
    length_ += length;
  }
  const char* data() const { return bytes_; }
  size_t size() const { return length_; }

 private:
  char bytes_[512];
  size_t length_ = 0;
};

}  // namespace

bool MatchNodeName(const char* text, const char* name, bool whole) {
  int separator = -1;
  for (int k = 0; k < kSeparatorWindow; ++k) {
    if (text[k] == '\0') {
      if (whole) separator = k;
      break;
    }
    if (!whole && text[k] == '|') {
      separator = k;
      break;
    }
  }
  if (separator < 0) return false;
  const size_t name_length = std::strlen(name);
  if (whole || static_cast<uint8_t>(name[0]) < 0x80) {
    return name_length == static_cast<size_t>(separator) &&
           std::memcmp(text, name, name_length) == 0;
  }
  // The Chinese part: whole two-byte characters, whose second bytes may be "|" or ASCII.
  const char* part = text + separator + 1;
  size_t length = 0;
  while (static_cast<uint8_t>(part[length]) >= 0x80 && part[length + 1] != '\0') length += 2;
  return name_length == length && std::memcmp(part, name, length) == 0;
}

void KnowledgeBase::PutNewTree(int32_t tree) {
  if (IsTreeNumber(tree)) tree_.cursor = TreeStart(tree);
}

int32_t KnowledgeBase::NextTreeNodeDepth() const {
  if (image_ == nullptr) return kTreeEnd;
  return image_->tree_area()[tree_.cursor];
}

const char* KnowledgeBase::GetNewNode() {
  // At the end of a tree there is no node to take: an empty text, and the cursor stays.
  if (image_ == nullptr) return "";
  const uint8_t* node = image_->tree_area() + tree_.cursor;
  if (node[0] == kTreeEnd) return "";
  tree_.cursor += kNodeHead + node[1];
  return reinterpret_cast<const char*>(node + kNodeHead);
}

bool KnowledgeBase::LocateNode(int32_t tree, int32_t* depth, int32_t* positions, const char* name) {
  if (!IsTreeNumber(tree) || image_ == nullptr) return false;
  const bool whole = tree == kWholeNameTree;
  const uint8_t* area = image_->tree_area();
  // The walk keeps its own position; the tree cursor is left after the node found, or at the
  // end of the tree, as a walk with VGetNewNode would leave it.
  int32_t at = TreeStart(tree);
  bool found = false;
  for (int k = 0; k < kTreeDepths; ++k) positions[k] = 0;
  for (;;) {
    const int32_t d = area[at];
    // 0xFF ends the tree; no other depth beyond 15 can be a node of a well-formed tree.
    if (d >= kTreeDepths) break;
    positions[d] += 1;
    for (int k = d + 1; k < kTreeDepths; ++k) positions[k] = 0;
    const uint8_t length = area[at + 1];
    const char* text = reinterpret_cast<const char*>(area + at + kNodeHead);
    at += kNodeHead + length;
    // Longer texts are cut to the work copy; the name lies in its first bytes.
    char copy[kNodeWorkCopy];
    const size_t copied = strnlen(text, length < kNodeWorkCopy ? length : kNodeWorkCopy - 1);
    std::memcpy(copy, text, copied);
    copy[copied] = '\0';
    if (MatchNodeName(copy, name, whole)) {
      *depth = d;
      for (int k = 0; k <= d; ++k) positions[k] -= 1;
      found = true;
      break;
    }
  }
  tree_.cursor = at;
  return found;
}

bool KnowledgeBase::ExportTree(int32_t code) {
  if (code < kFirstNodeCode) {
    // Codes 16 to 63 name no tree: there is no tree start for them.
    if (!IsTreeNumber(code)) return false;
    // A drawing started afresh reuses the buffer of one under way.
    if (tree_.text == nullptr) tree_.text.reset(new char[kTreeTextSize]);
    tree_.text[0] = '\0';
    tree_.text_length = 0;
    tree_.cursor = TreeStart(code);
    std::memset(tree_.branch_open, 1, sizeof tree_.branch_open);
    return true;
  }
  if (tree_.text == nullptr || image_ == nullptr) return false;
  const int32_t d = NextTreeNodeDepth();
  if (d >= kTreeDepths) return false;  // the end of the tree: no node to draw
  uint8_t* const branch_open = tree_.branch_open;

  LineBuilder line;
  if (d == 0) {
    line.Add("-");
  } else {
    line.Add(" ");
    for (int j = 1; j < d; ++j) {
      line.Add(" ");
      line.Add(branch_open[j] ? kVerticalLine : "  ");
    }
  }
  const bool drawn = code == kCodeHasSibling || code == kCodeLastSibling;
  const uint8_t* node = image_->tree_area() + tree_.cursor;
  if (drawn) {
    if (code == kCodeHasSibling) {
      line.Add(" ");
      line.Add(kBranch);
    } else if (d != 0) {
      line.Add(" ");
      line.Add(kLastBranch);
    }
    line.Add(" ");
    line.Add(reinterpret_cast<const char*>(node + kNodeHead),
             strnlen(reinterpret_cast<const char*>(node + kNodeHead), node[1]));
    line.Add("\r\n");
  }
  // A line that would not fit, with the NUL, is not drawn, and the drawing stops there.
  if (line.size() >= static_cast<size_t>(kTreeTextSize - tree_.text_length)) return false;
  std::memcpy(tree_.text.get() + tree_.text_length, line.data(), line.size());
  tree_.text_length += static_cast<int32_t>(line.size());
  tree_.text[tree_.text_length] = '\0';
  if (!drawn) return false;  // other codes leave their indentation in the drawing

  if (code == kCodeHasSibling) {
    for (int j = d; j < kTreeDepths; ++j) branch_open[j] = 1;
  } else {
    branch_open[d] = 0;
  }
  GetNewNode();
  return NextTreeNodeDepth() < kTreeDepths;
}

void KnowledgeBase::SaveOntologyTree(const char* path) {
  // With no drawing started the file is empty.
  const size_t length = tree_.text != nullptr ? static_cast<size_t>(tree_.text_length) : 0;
  WriteWholeFile(path, tree_.text.get(), length);
  tree_.text.reset();
  tree_.text_length = 0;
}

}  // namespace veltra
