// ontology_tree_test.cc: walking, locating and drawing the ontology trees.
#include "tree/ontology_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "files/image_builder.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Gbk;

// One node as a test writes it. Nodes are listed parent first, and depth alone gives the shape: a
// node belongs to the nearest earlier node that is one level higher, and depth 0 is a root.
struct Node {
  int depth;
  std::string utf8;
};

// An engine whose trees are built by hand, node by node, as the index image holds them; the
// trees not given are empty.
class Trees : public ::testing::Test {
 protected:
  void SetUp() override { kb_ = std::make_unique<KnowledgeBase>(); }

  // Lays the trees end to end and records where each starts. A node is a depth byte, a length
  // byte, the GBK text and a NUL. A tree holding just "a" takes 4 bytes plus the end mark, so the
  // next one starts at offset 5.
  void Build(const std::vector<std::vector<Node>>& trees) {
    std::vector<uint8_t> area;
    int32_t starts[kTreeCount] = {};
    for (size_t t = 0; t < kTreeCount; ++t) {
      starts[t] = static_cast<int32_t>(area.size());
      // Trees past the given list get an empty node list, which leaves them with the end mark
      // alone.
      for (const Node& node : t < trees.size() ? trees[t] : std::vector<Node>{}) {
        const std::string text = Gbk(node.utf8);
        area.push_back(static_cast<uint8_t>(node.depth));
        // The length counts the NUL and has to fit in one byte, so a text can have at most 254
        // bytes.
        area.push_back(static_cast<uint8_t>(text.size() + 1));
        area.insert(area.end(), text.begin(), text.end());
        area.push_back(0);
      }
      area.push_back(kTreeEnd);
    }
    ImageBuilder builder;
    builder.SetTrees(starts, area.data(), area.size());
    std::string rule;
    std::unique_ptr<FileBuffer> image = builder.Build(&rule);
    ASSERT_NE(image, nullptr) << rule;
    kb_->AdoptImage(std::make_unique<const Image>(std::move(image)));
  }

  std::unique_ptr<KnowledgeBase> kb_;
};

// Tree 0 of most tests: two roots, the first with two children and a grandchild.
const std::vector<Node> kTaxonomy = {
    {0, "entity|实体"},  {1, "thing|万物"}, {1, "physical|物质"},
    {2, "animate|生物"}, {0, "event|事件"},
};

TEST_F(Trees, WalksNodeByNodeToTheEnd) {
  Build({kTaxonomy, {{0, "time|时间"}}});
  // Starting with tree 1 and going back to tree 0 shows that selecting a tree moves the cursor to
  // its first node, even after another tree was walked to its end.
  kb_->PutNewTree(1);
  EXPECT_EQ(kb_->NextTreeNodeDepth(), 0);
  EXPECT_EQ(kb_->GetNewNode(), Gbk("time|时间"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(kb_->NextTreeNodeDepth(), 255);
    // Past the end there is no node: an empty text, and the cursor stays on the end.
    EXPECT_STREQ(kb_->GetNewNode(), "");
  }
  kb_->PutNewTree(0);
  std::vector<int> depths;
  while (kb_->NextTreeNodeDepth() != 255) {
    // Asking for the depth is a peek: it is called twice per node here, and only GetNewNode moves
    // on. The walk stops at the end mark of tree 0 and does not run into "time".
    depths.push_back(kb_->NextTreeNodeDepth());
    kb_->GetNewNode();
  }
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 2, 0}));
}

TEST_F(Trees, TreeNumbersBeyondTheElevenTreesSelectTreeZeroOrNothing) {
  Build({kTaxonomy, {{0, "time|时间"}}});
  for (int32_t t : {11, 15}) {
    // Moving to tree 1 first makes the outcome visible: "entity" afterwards means the number
    // selected tree 0, "time" that it was ignored.
    kb_->PutNewTree(1);
    kb_->PutNewTree(t);
    EXPECT_EQ(kb_->GetNewNode(), Gbk("entity|实体")) << t;
  }
  for (int32_t t : {-1, 16}) {
    kb_->PutNewTree(1);
    kb_->PutNewTree(t);  // the cursor stays on tree 1
    EXPECT_EQ(kb_->GetNewNode(), Gbk("time|时间")) << t;
    // The odd value -7 shows that a failed search leaves the caller's depth alone.
    int32_t depth = -7, positions[16];
    EXPECT_FALSE(kb_->LocateNode(t, &depth, positions, "entity"));
    EXPECT_EQ(depth, -7);
  }
}

// Entry d of the path is the node's place among its siblings at depth d, and deeper entries are 0.
// "physical" is the second child of the first root, so it gives 0, 1; its first child "animate"
// gives 0, 1, 0. The cursor is left just after the node found.
TEST_F(Trees, LocatesANodeWithItsPositionPath) {
  Build({kTaxonomy});
  struct Case {
    const char* name;
    int32_t depth;
    std::vector<int32_t> positions;
    int next_depth;  // of the node after the one found
  } cases[] = {
      {"entity", 0, {0, 0, 0}, 1},
      {"physical", 1, {0, 1, 0}, 2},
      {"animate", 2, {0, 1, 0}, 0},
      {"event", 0, {1, 0, 0}, 255},
  };
  for (const Case& c : cases) {
    int32_t depth = -7, positions[16];
    // Filled with a nonzero pattern, so that an entry LocateNode fails to write shows up; all 16
    // must be set, not just those down to the node's depth.
    std::memset(positions, 0x55, sizeof positions);
    ASSERT_TRUE(kb_->LocateNode(0, &depth, positions, c.name)) << c.name;
    EXPECT_EQ(depth, c.depth) << c.name;
    std::vector<int32_t> expected = c.positions;
    expected.resize(16, 0);
    EXPECT_EQ(std::vector<int32_t>(positions, positions + 16), expected) << c.name;
    EXPECT_EQ(kb_->NextTreeNodeDepth(), c.next_depth) << c.name;
  }
  int32_t depth = -7, positions[16];
  EXPECT_FALSE(kb_->LocateNode(0, &depth, positions, "nothing"));
  EXPECT_EQ(depth, -7);
  // A search without a hit has walked the whole tree and leaves the cursor on its end.
  EXPECT_EQ(kb_->NextTreeNodeDepth(), 255);
}

TEST_F(Trees, MatchesEnglishOrChineseNamesAndWholeTextsInTreeSix) {
  std::vector<std::vector<Node>> trees(7);
  // The first text has 247 bytes, 248 with its NUL, so it still fits the length byte. It takes
  // root position 0, which is why hits in and under "human" have 1 as first position.
  trees[0] = {
      // Longer than the work copy: cut, and still no overrun.
      {0, "long|长" + std::string(240, 'x')},
      {0, "human|人"},
      // "質" has "|" as its second byte.
      {1, "quality|質量"},
      {1, "InstitutePlace|场所 (x)"},
  };
  trees[6] = {{0, "human|人"}, {0, "人"}};
  Build(trees);
  // In tree 0 either side of the separator matches, but not both together and not a part such as
  // "hum". "场所" matches although " (x)" follows it. In tree 6 just the whole text counts.
  struct Case {
    int32_t tree;
    const char* utf8;
    bool found;
    int32_t first_position;
  } cases[] = {
      {0, "human", true, 1},     {0, "人", true, 1},
      {0, "human|人", false, 0}, {0, "hum", false, 0},
      {0, "質量", true, 1},      {0, "質", false, 0},
      {0, "场所", true, 1},      {0, "InstitutePlace", true, 1},
      {6, "human|人", true, 0},  {6, "human", false, 0},
      {6, "人", true, 1},
  };
  for (const Case& c : cases) {
    int32_t depth = -1, positions[16];
    EXPECT_EQ(kb_->LocateNode(c.tree, &depth, positions, Gbk(c.utf8).c_str()), c.found)
        << c.tree << " " << c.utf8;
    // After a miss the positions were never set by this test, so they are read for hits alone.
    if (c.found) {
      EXPECT_EQ(positions[0], c.first_position) << c.utf8;
    }
  }
}

// With 32 letters in front the separator is byte 33 and nothing matches, not even the full text
// compared with itself. With 31 letters it is byte 32, and the Chinese side is found.
TEST(MatchNodeName, NeedsTheSeparatorInTheFirst32Bytes) {
  const std::string late = std::string(32, 'a') + "|" + Gbk("人");
  EXPECT_FALSE(MatchNodeName(late.c_str(), std::string(32, 'a').c_str(), false));
  EXPECT_FALSE(MatchNodeName(late.c_str(), Gbk("人").c_str(), false));
  EXPECT_FALSE(MatchNodeName(late.c_str(), late.c_str(), true));
  const std::string fits = std::string(31, 'a') + "|" + Gbk("人");
  EXPECT_TRUE(MatchNodeName(fits.c_str(), Gbk("人").c_str(), false));
  EXPECT_FALSE(MatchNodeName("noseparator", "noseparator", false));
  // A character cut in half by the end of the text is not part of the name.
  const std::string cut = "human|" + Gbk("人").substr(0, 1);
  EXPECT_FALSE(MatchNodeName(cut.c_str(), Gbk("人").c_str(), false));
}

class Drawing : public Trees {
 protected:
  // Saving also ends the drawing and releases its text, so a second call without a new start gives
  // an empty file.
  std::string Saved() {
    kb_->SaveOntologyTree(dir_.File("tree.txt").c_str());
    EXPECT_EQ(kb_->Trees().text, nullptr);
    return test::ReadFile(dir_.File("tree.txt"));
  }

  test::TempDir dir_;
};

TEST_F(Drawing, DrawsLinesWithBranchMarks) {
  Build({{{0, "a"}, {1, "b"}, {2, "c"}, {1, "d"}}});
  ASSERT_TRUE(kb_->ExportTree(0));
  // A start call writes nothing; each later call draws the next node. 184 is for a node without a
  // later sibling, 192 for one that has one and so keeps a vertical bar open below it. False comes
  // with the last node, whose line is still drawn.
  EXPECT_TRUE(kb_->ExportTree(184));
  EXPECT_TRUE(kb_->ExportTree(192));
  EXPECT_TRUE(kb_->ExportTree(184));
  EXPECT_FALSE(kb_->ExportTree(184));
  EXPECT_EQ(Saved(), Gbk("- a\r\n  ├ b\r\n  │ └ c\r\n  └ d\r\n"));
}

TEST_F(Drawing, RootWithALaterSiblingAndDeeperClosedBranches) {
  Build({{{0, "human|人"}, {1, "b"}, {2, "c"}, {3, "e"}, {0, "f"}}});
  ASSERT_TRUE(kb_->ExportTree(0));
  for (int32_t code : {192, 184, 184, 184}) EXPECT_TRUE(kb_->ExportTree(code));
  EXPECT_FALSE(kb_->ExportTree(184));
  // A closed level adds three spaces, so the marks stand after 2, 5 and 8 columns. An open level
  // takes the same width, as the bar has two bytes in GBK. The root's later sibling draws no bar
  // beside the children.
  EXPECT_EQ(Saved(), Gbk("- ├ human|人\r\n  └ b\r\n     └ c\r\n        └ e\r\n- f\r\n"));
}

TEST_F(Drawing, OtherCodesLeaveTheIndentationAndTheCursor) {
  Build({{{0, "a"}, {1, "b"}, {2, "c"}}});
  ASSERT_TRUE(kb_->ExportTree(0));
  EXPECT_TRUE(kb_->ExportTree(192));
  EXPECT_TRUE(kb_->ExportTree(192));
  EXPECT_FALSE(kb_->ExportTree(100));
  EXPECT_EQ(kb_->NextTreeNodeDepth(), 2);
  EXPECT_FALSE(kb_->ExportTree(184));
  // The refused code had already put the third line's indentation into the text, without a name or
  // line end. The 184 call writes the indentation again, which gives the doubled bar before "c".
  EXPECT_EQ(Saved(), Gbk("- ├ a\r\n  ├ b\r\n  │  │ └ c\r\n"));
}

TEST_F(Drawing, EmptyDrawingsAndDrawingsNeverStarted) {
  Build({{{0, "a"}}});
  // No drawing started: no node line, and an empty file.
  EXPECT_FALSE(kb_->ExportTree(184));
  // Without a drawing the call must not use up a node: the cursor still stands on "a".
  EXPECT_EQ(kb_->NextTreeNodeDepth(), 0);
  EXPECT_EQ(Saved(), "");
  ASSERT_TRUE(kb_->ExportTree(0));
  EXPECT_EQ(Saved(), "");
  // Codes naming no tree start nothing.
  for (int32_t code : {-1, 16, 63}) {
    EXPECT_FALSE(kb_->ExportTree(code)) << code;
    EXPECT_EQ(kb_->Trees().text, nullptr) << code;
  }
}

TEST_F(Drawing, StartingAgainBeginsAfresh) {
  Build({{{0, "a"}}, {{0, "b"}}});
  ASSERT_TRUE(kb_->ExportTree(0));
  EXPECT_FALSE(kb_->ExportTree(184));
  // A new start drops the unsaved line of tree 0, so the file holds tree 1 alone.
  ASSERT_TRUE(kb_->ExportTree(1));
  EXPECT_FALSE(kb_->ExportTree(184));
  EXPECT_EQ(Saved(), "- b\r\n");
}

TEST_F(Drawing, StopsGrowingAtTheBufferSize) {
  Build({{{0, "a"}, {0, "b"}}});
  ASSERT_TRUE(kb_->ExportTree(0));
  // Pretend the drawing is nearly full: room for "- a\r\n" and the NUL, no more.
  TreeState* drawing = kb_->TEST_Trees();
  std::memset(drawing->text.get(), 'x', kTreeTextSize);
  // The line "- a" with CR LF has 5 bytes and the NUL makes 6, so it fits exactly and the length
  // ends at the size minus 1.
  drawing->text_length = kTreeTextSize - 6;
  drawing->text[drawing->text_length] = '\0';
  EXPECT_TRUE(kb_->ExportTree(184));
  EXPECT_EQ(drawing->text_length, kTreeTextSize - 1);
  EXPECT_EQ(std::string(drawing->text.get() + kTreeTextSize - 6), "- a\r\n");
  EXPECT_FALSE(kb_->ExportTree(184));
  EXPECT_EQ(drawing->text_length, kTreeTextSize - 1);
  // The line that did not fit left its node unread: past "b" the depth would be 255.
  EXPECT_EQ(kb_->NextTreeNodeDepth(), 0);
  EXPECT_EQ(Saved().size(), static_cast<size_t>(kTreeTextSize - 1));
}

TEST_F(Drawing, AFileThatCannotBeOpenedEndsTheProcess) {
  const std::string out = dir_.File("stdout.txt");
  const std::string path = dir_.File("missing/tree.txt");
  EXPECT_EXIT(
      {
        if (std::freopen(out.c_str(), "wb", stdout) == nullptr) std::abort();
        kb_->SaveOntologyTree(path.c_str());
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile(out), "\nCan't open " + path + ".");
}

// The same steps through the public calls, on files written to disk and loaded, where success is 1
// and failure 0.
TEST(TreeExports, LocateWalkAndDrawALoadedTree) {
  test::TempDir dir;
  test::Dictionary dictionary;
  dictionary.Add(
      {.wc = "人", .gc = "", .ec = "", .we = "person", .ge = "", .ee = "", .def = "human|人"});
  dictionary.Tree(0, {{0, "entity|实体"}, {1, "thing|万物"}, {1, "physical|物质"}});
  dictionary.Tree(2, {{0, "event|事件"}, {1, "act|行动"}});
  dictionary.Write();
  ASSERT_EQ(VInitial(nullptr, 1), 1);

  int32_t depth = -1, positions[VELTRA_TREE_POSITIONS];
  ASSERT_EQ(VLocateNode(2, &depth, positions, Gbk("事件").c_str()), 1);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(VNextTreeNodeDepth(), 1);
  EXPECT_EQ(std::string(VGetNewNode()), Gbk("act|行动"));
  EXPECT_EQ(VNextTreeNodeDepth(), 255);
  ASSERT_EQ(VLocateNode(0, &depth, positions, "physical"), 1);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(positions[1], 1);

  // The search for "physical" left the cursor at the end of tree 0; starting a drawing takes it
  // back to the first node.
  ASSERT_EQ(VExportTree(0), 1);
  EXPECT_EQ(VExportTree(184), 1);
  EXPECT_EQ(VExportTree(192), 1);
  EXPECT_EQ(VExportTree(184), 0);
  VSaveOntologyTree("tree.txt");
  EXPECT_EQ(test::ReadFile("tree.txt"),
            Gbk("- entity|实体\r\n  ├ thing|万物\r\n  └ physical|物质\r\n"));
}

}  // namespace
}  // namespace veltra
