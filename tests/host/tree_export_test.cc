// tree_export_test.cc: tree list, walk, find and draw, and export.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_test.h"

namespace veltra_test {
namespace {

namespace fs = std::filesystem;

TEST(HostTree, ListsTheElevenTrees) {
  const Json document = VeltraJson({"tree", "list"}, 0);
  ASSERT_EQ(document["trees"].size(), 11u);
  EXPECT_EQ(document["trees"][0]["roots"][0], kRoot0);
  EXPECT_EQ(document["trees"][0]["nodes"], kTree0Nodes);
  EXPECT_EQ(document["trees"][kSmallTree]["nodes"], kSmallTreeSize);
  EXPECT_NE(Veltra({"tree", "list"}).out.find(kRoot0), std::string::npos);
  // A tree without nodes is still listed, with a count of 0 and an empty roots array, so tree
  // numbers keep matching positions in the list.
  const Json example = VeltraJson({"tree", "list"}, 0, kExampleDict);
  EXPECT_EQ(example["trees"][kEmptyTree]["nodes"], 0);
  EXPECT_EQ(example["trees"][kEmptyTree]["roots"].size(), 0u);
}

TEST(HostTree, WalksATreeOrAPartOfIt) {
  const Json whole = VeltraJson({"tree", "walk", std::to_string(kSmallTree)}, 0);
  std::vector<std::string> names;
  for (const Json& node : whole["nodes"]) names.push_back(node["name"]);
  ASSERT_EQ(names.size(), static_cast<size_t>(kSmallTreeSize));
  // The count is asserted first because resize would pad a shorter list with empty names; after
  // it, the comparison covers just the first names of the walk.
  names.resize(kSmallTreeStart.size());
  EXPECT_EQ(names, kSmallTreeStart);
  // Depths 0, 1, 2 for the first three nodes show a walk that goes down before it goes sideways.
  EXPECT_EQ(whole["nodes"][0]["depth"], 0);
  EXPECT_EQ(whole["nodes"][1]["depth"], 1);
  EXPECT_EQ(whole["nodes"][2]["depth"], 2);

  // From the node's English name, one level down: the node and its children.
  const std::string child = kSmallTreeStart[1];
  // The part before the '|' is enough to name the start node. A name without a bar would pass
  // whole, since substr takes npos as "to the end".
  const Json part = VeltraJson({"tree", "walk", std::to_string(kSmallTree), "--from",
                                child.substr(0, child.find('|')), "--depth", "1"},
                               0);
  ASSERT_GE(part["nodes"].size(), 2u);
  EXPECT_EQ(part["nodes"][0]["name"], child);
  // Depth counts from the root of the tree, not from the --from node: the start sits at depth 1,
  // so its children report 2.
  for (size_t i = 1; i < part["nodes"].size(); ++i) EXPECT_EQ(part["nodes"][i]["depth"], 2);

  const HostResult readable = Veltra({"tree", "walk", std::to_string(kSmallTree)});
  // The readable walk indents two spaces per depth; the leading newline in the pattern pins the
  // first of the two names to the start of a line.
  EXPECT_NE(readable.out.find("\n  " + kSmallTreeStart[1] + "\n    " + kSmallTreeStart[2]),
            std::string::npos);
  // A tree with nothing to show ends with status 1, while a tree number past the last (0 to 10
  // exist) or an unknown start name ends with 2.
  EXPECT_EQ(Veltra({"tree", "walk", std::to_string(kEmptyTree)}, kExampleDict).status, 1);
  EXPECT_EQ(Veltra({"tree", "walk", "11"}).status, 2);
  EXPECT_EQ(Veltra({"tree", "walk", "0", "--from", kUnknownName}).status, 2);
}

TEST(HostTree, FindsANodeWithItsPositionPath) {
  for (const std::string& name : {kNodeEnglish, kNodeChinese}) {
    SCOPED_TRACE(name);
    const Json document = VeltraJson({"tree", "find", name}, 0);
    ASSERT_EQ(document["matches"].size(), 1u);
    const Json& match = document["matches"][0];
    EXPECT_EQ(match["tree"], 0);
    // There is one position per level from the root down to the node, so a root would have one
    // position and depth 0.
    EXPECT_EQ(match["depth"], kNodePositions.size() - 1);
    EXPECT_EQ(match["positions"].get<std::vector<int>>(), kNodePositions);
    EXPECT_EQ(match["path"].get<std::vector<std::string>>(), kNodePath);
  }
  const HostResult missing = Veltra({"tree", "find", kUnknownName});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(LineCount(missing.err), 1);
  // The node exists, but in tree 0, so a search held to tree 1 ends like one for an unknown name.
  EXPECT_EQ(Veltra({"tree", "find", kNodeEnglish, "--tree", "1"}).status, 1);
}

TEST(HostTree, DrawsAsTheLibraryDoesAsDotAndAsJson) {
  const std::string tree = std::to_string(kSmallTree);
  const HostResult text = Veltra({"tree", "draw", tree});
  EXPECT_EQ(text.status, 0);
  // With a start of 0, rfind can match at the first byte and nowhere else, which makes this a
  // prefix test.
  EXPECT_EQ(text.out.rfind("- " + kSmallTreeStart[0] + "\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find(kSmallTreeDrawn), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\r'), std::string::npos);
  EXPECT_EQ(LineCount(text.out), kSmallTreeSize);

  const Json nested = VeltraJson({"tree", "draw", tree, "--format", "json"}, 0);
  ASSERT_EQ(nested["roots"].size(), 1u);
  EXPECT_EQ(nested["roots"][0]["name"], kSmallTreeStart[0]);
  EXPECT_EQ(nested["roots"][0]["children"][0]["name"], kSmallTreeStart[1]);
  EXPECT_EQ(nested["roots"][0]["children"][0]["children"][0]["name"], kSmallTreeStart[2]);
  const Json with_text = VeltraJson({"tree", "draw", tree}, 0);
  EXPECT_EQ(with_text["text"], text.out);

  // The DOT drawing renders with Graphviz.
  const HostResult dot = Veltra({"tree", "draw", tree, "--format", "dot"});
  EXPECT_EQ(dot.status, 0);
  EXPECT_EQ(dot.out.rfind("digraph", 0), 0u);
  DictionaryCopy scratch(kDict);
  const fs::path file = scratch.root() / "tree.dot";
  EXPECT_EQ(Veltra({"tree", "draw", tree, "--format", "dot", "--output", file.string()}).status, 0);
  EXPECT_EQ(
      std::system(
          ("dot -Tsvg " + file.string() + " -o " + (scratch.root() / "tree.svg").string()).c_str()),
      0);
  EXPECT_GT(fs::file_size(scratch.root() / "tree.svg"), 0u);

  EXPECT_EQ(Veltra({"tree", "draw", std::to_string(kEmptyTree)}, kExampleDict).status, 1);
  EXPECT_EQ(Veltra({"tree", "draw", tree, "--format", "png"}).status, 2);
}

// Binary mode keeps "\r\n" as it stands in the file, which the GBK check relies on. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(HostExport, WritesEveryRecordAsUtf8UnitsOrJsonOrTheLibrarysGbk) {
  const HostResult text = Veltra({"export"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.rfind("NO.=000001\nW_C=", 0), 0u);
  // A record takes nine lines of text, beginning with its NO.
  EXPECT_EQ(LineCount(text.out), 9 * kCounts.records);
  EXPECT_NE(text.out.find("W_C=" + kWord + "\n"), std::string::npos);

  const Json document = VeltraJson({"export"}, 0);
  ASSERT_EQ(document["records"].size(), static_cast<size_t>(kCounts.records));
  EXPECT_EQ(document["records"][0]["id"], 1);
  EXPECT_EQ(document["records"].back()["id"], kCounts.records);

  DictionaryCopy scratch(kDict);
  const fs::path file = scratch.root() / "Veltra.txt";
  const HostResult gbk = Veltra({"export", "--gbk", "--output", file.string()});
  EXPECT_EQ(gbk.status, 0);
  const std::string bytes = ReadFile(file);
  // The GBK file ends its lines with "\r\n", unlike the UTF-8 text above, which ends them with
  // "\n".
  EXPECT_NE(bytes.find("W_C=\xd2\xbd\xc9\xfa\r\n"), std::string::npos);  // 医生 in GBK
  // The same word proves the point: 0xC9 would open a two-byte UTF-8 sequence, but 0xFA is no
  // continuation byte.
  EXPECT_FALSE(IsUtf8(bytes));
  // The export leaves the dictionary folder as it was.
  EXPECT_FALSE(fs::exists(fs::path(kDict) / "Veltra.txt"));
}

}  // namespace
}  // namespace veltra_test
