// compiler_test.cc: the dictionary compiler, from text sources to a Veltra.idx that loads.
#include "compiler/compiler.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/synthetic.h"
#include "engine/knowledge_base.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/name_table_file.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Entry;
using test::Gbk;
using test::ReadFile;
using test::UnitText;
using test::WriteFile;

// status holds the exit code, or -1 when the shell started by std::system did not exit normally.
// The tests expect 0, 1 or 2, so -1 fails their status checks.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs a tool with arguments, in the current directory.
ToolRun RunTool(const char* tool, const std::string& args) {
  // The arguments go through the shell unquoted, so a path with a space would split in two. Both
  // streams land in fixed files that the next run overwrites, which is why they are read back into
  // the result at once.
  const std::string command = std::string(tool) + " " + args + " >tool.out 2>tool.err";
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only after
  // WIFEXITED has said yes.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile("tool.out"), ReadFile("tool.err")};
}

// The order here is deliberately not the stored one: 人 comes first but sorts last in GBK. The
// tests refer to the entries by index, so a new or moved entry changes what ThreeWords()[1] means
// in them.
const std::vector<Entry>& ThreeWords() {
  static const std::vector<Entry> entries = {
      {"人", "N", "~们", "person", "N", "a kind ~", "human|人"},
      {"大学", "N", "上~", "university", "N", "", "InstitutePlace|场所,@study|学习,education|教育"},
      {"工人", "N", "", "worker", "N", "", "human|人,#occupation|职位,agent=produce|制造"},
  };
  return entries;
}

// These names are handed to NameTableFile in addition to what it adds by default. human|人, for
// instance, is used by the records but is missing from this list, so it has to come from the
// defaults.
std::vector<std::string> SampleSememes() {
  std::vector<std::string> names;
  for (const char* n : {"study|学习", "education|教育", "occupation|职位", "produce|制造",
                        "good|好", "bad|坏", "tall|高", "short|矮", "buy|买", "sell|卖"}) {
    names.push_back(Gbk(n));
  }
  return names;
}

// A complete set of sources in src/: the three words (in an order the compiler must sort,
// one unit with LF line ends and a NO. of its own), two trees and both pair tables.
class CompilerSources : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("src/trees");
    files_["src/names.idx"] = test::NameTableFile(SampleSememes());
    // The 42 is a number the record must not keep: 大学 sorts first, so it has to come out as record
    // 1.
    std::string lf = UnitText(ThreeWords()[1], 42);
    // Each pass removes one CR LF and the replacement holds none, so the loop ends when the last
    // pair is gone.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
    // The gaps between units differ on purpose: two empty lines after the first, and a line
    // holding just a space and a tab after the second. Both must separate units as one plain empty
    // line does.
    files_["src/records.txt"] =
        UnitText(ThreeWords()[0]) + "\r\n\r\n" + lf + " \t\n" + UnitText(ThreeWords()[2]) + "\r\n";
    // Five nodes, with spaces after 时间 and an empty line before the second root, both of which the
    // compiler has to ignore.
    files_["src/trees/tree00.txt"] =
        Gbk("entity|实体\n  thing|万物\n    human|人\n  time|时间  \n\nevent|事件\n");
    // Two more nodes, with CR LF line ends. Names without a bar are accepted in this tree, while
    // the NodeWithoutBar case shows tree00 refusing one.
    files_["src/trees/tree06.txt"] = "MainRole\r\n  agent\r\n";
    // Four pairs in which tall|高 is a key twice, with short|矮 before bad|坏. The spaces around one
    // comma and the empty line must not matter.
    files_["src/value_pairs.txt"] =
        Gbk("tall|高,short|矮\ngood|好 , bad|坏\n\nbad|坏,good|好\ntall|高,bad|坏\n");
    files_["src/head_pairs.txt"] = Gbk("buy|买,sell|卖\n");
  }

  // The sources reach the disk when a compile starts, not in SetUp, so a test can change files_
  // first and have the change take effect.
  void WriteSources() const {
    for (const auto& [path, bytes] : files_) WriteFile(path, bytes);
  }

  ToolRun Compile(const std::string& out = "out") const { return CompileWith(out, ""); }
  // more is pasted straight after the output folder, so it must be empty or begin with a space.
  // The options mix the "--name value" and "--name=value" forms, so the runs of this fixture
  // exercise both.
  ToolRun CompileWith(const std::string& out, const std::string& more) const {
    WriteSources();
    return RunTool(VELTRA_COMPILE_TOOL,
                   "--names src/names.idx --records src/records.txt --trees src/trees "
                   "--value-pairs=src/value_pairs.txt --head-pairs src/head_pairs.txt --out " +
                       out + more);
  }

  test::TempDir dir_;
  // Maps a source's relative path to its exact bytes. Adding a key adds a file: the tree03 case
  // works this way, as SetUp makes no such tree.
  std::map<std::string, std::string> files_;
};

// Loads the dictionary of folder and comes back; the engine keeps it.
int32_t LoadFrom(const std::string& folder) {
  // The engine is told no folder and looks in the current one, so the process moves there for the
  // call. Moving back keeps the relative paths of the calling test valid, whether or not the load
  // succeeded.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const int32_t count = VInitial(nullptr, VELTRA_LOAD_ALL);
  std::filesystem::current_path(previous);
  return count;
}

TEST_F(CompilerSources, CompilesUnitsIntoSortedNumberedRecords) {
  // Neither out nor out/nested exists yet, so the compiler has to create both levels.
  const ToolRun run = Compile("out/nested");
  ASSERT_EQ(run.status, 0) << run.err;
  // The 7 tree nodes are the 5 of tree00 and the 2 of tree06.
  EXPECT_NE(run.out.find("3 records, 7 tree nodes, 4 value pairs, 1 head pairs"), std::string::npos)
      << run.out;
  ASSERT_EQ(LoadFrom("out/nested"), 3);
  // GBK order: 大学 (B4F3), 工人 (B9A4), 人 (C8CB); each numbered by its place.
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  // Maps a record's place to its index in ThreeWords: id 1 is entry 1 (大学), id 2 is entry 2 (工人),
  // id 3 is entry 0 (人).
  const int order[] = {1, 2, 0};
  for (int32_t id = 1; id <= 3; ++id) {
    ASSERT_NE(VGetItem(id, VELTRA_ITEM_RECORD, buffer), nullptr);
    // UnitText writes id into the NO. line, so the comparison covers the new number as well as the
    // other seven lines. For id 1 it fails if the source's 42 was kept.
    EXPECT_EQ(std::string(buffer), UnitText(ThreeWords()[order[id - 1]], id));
  }
  // The name table is placed beside the image, CR LF line ends kept.
  EXPECT_EQ(ReadFile("out/nested/VeltraCDR.idx"), files_.at("src/names.idx"));
  // Nothing of the staging folder is left behind.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator("out/nested")) {
    left.push_back(e.path().filename().string());
  }
  // A directory iterator gives entries in no defined order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Veltra.idx", "VeltraCDR.idx"}));
}

TEST_F(CompilerSources, NameTableWithLfLineEndsIsStoredWithCrLf) {
  std::string lf = files_.at("src/names.idx");
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
  // The CR LF form must be copied before the next line overwrites it, since it is the expected
  // output.
  const std::string crlf = files_.at("src/names.idx");
  files_["src/names.idx"] = lf;
  ASSERT_EQ(Compile().status, 0);
  EXPECT_EQ(ReadFile("out/VeltraCDR.idx"), crlf);
  EXPECT_EQ(LoadFrom("out"), 3);
}

TEST_F(CompilerSources, CarriesTheTreesAndThePairTables) {
  ASSERT_EQ(Compile().status, 0);
  ASSERT_EQ(LoadFrom("out"), 3);
  // Reads a tree in file order as pairs of depth and name. VPutNewTree picks the tree,
  // VNextTreeNodeDepth moves on and gives the depth, and VGetNewNode then names the node just
  // reached, so the calls must keep this order.
  auto walk = [](int tree) {
    std::vector<std::pair<int, std::string>> nodes;
    VPutNewTree(tree);
    // The limit of 20 nodes ends the walk if VELTRA_TREE_END does not come; the largest tree here
    // has 5.
    for (int depth; (depth = VNextTreeNodeDepth()) != VELTRA_TREE_END && nodes.size() < 20;) {
      nodes.push_back({depth, VGetNewNode()});
    }
    return nodes;
  };
  using Nodes = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(walk(0), (Nodes{{0, Gbk("entity|实体")},
                            {1, Gbk("thing|万物")},
                            {2, Gbk("human|人")},
                            {1, Gbk("time|时间")},
                            {0, Gbk("event|事件")}}));
  EXPECT_EQ(walk(6), (Nodes{{0, "MainRole"}, {1, "agent"}}));
  // Trees without a source file must load as empty ones, not as errors.
  for (int t : {1, 5, 10}) EXPECT_TRUE(walk(t).empty()) << t;

  // Keys ascend; the counterparts of one key keep the file's order.
  KnowledgeBase& kb = Engine();
  // Pairs are stored as sememe numbers, which depend on the name table. Looking them up by name
  // keeps the expectations independent of the numbering.
  auto s = [&](const char* name) { return kb.FindSememe(Gbk(name).c_str()); };
  const Image& image = *kb.image();
  ASSERT_EQ(image.value_pair_count(), 4);
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < 4; ++i) {
    pairs.push_back({image.value_pair_keys()[i], image.value_pair_values()[i]});
  }
  // Written in the order of value_pairs.txt, then sorted by key alone. The sort must be stable:
  // tall|高 has two counterparts, and short|矮 has to stay ahead of bad|坏 as in the file.
  std::vector<std::pair<int, int>> expected = {{s("tall|高"), s("short|矮")},
                                               {s("good|好"), s("bad|坏")},
                                               {s("bad|坏"), s("good|好")},
                                               {s("tall|高"), s("bad|坏")}};
  std::stable_sort(expected.begin(), expected.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(pairs, expected);
  ASSERT_EQ(image.head_pair_count(), 1);
  EXPECT_EQ(image.head_pair_keys()[0], s("buy|买"));
  EXPECT_EQ(image.head_pair_values()[0], s("sell|卖"));
}

// The sample dictionary compiles, and its export compiles back into the same image.
TEST(CompilerSample, ExportedTextCompilesIntoTheSameImage) {
  test::TempDir dir;
  const std::string sample = std::string(VELTRA_SOURCE_DIR) + "/examples/sample";
  ASSERT_EQ(RunTool(VELTRA_MAKE_NAMES_TOOL, "--sememes " + sample + "/sememes.txt --roles " +
                                                sample + "/roles.txt --out names.idx")
                .status,
            0);
  // Shared by both compiles, so that the records source is their one differing input. It begins
  // with a space because it is appended to other arguments.
  const std::string rest = " --trees " + sample + "/trees --value-pairs " + sample +
                           "/value_pairs.txt --head-pairs " + sample + "/head_pairs.txt";
  ToolRun run = RunTool(VELTRA_COMPILE_TOOL,
                        "--names names.idx --records " + sample + "/records.txt --out a" + rest);
  ASSERT_EQ(run.status, 0) << run.err;
  const int32_t count = LoadFrom("a");
  // A lower bound on the sample's size, so that the round trip cannot pass on a nearly empty
  // dictionary.
  ASSERT_GT(count, 40);
  // The export lands in the current folder, and the second compile expects it as a/Veltra.txt.
  // Stepping back out afterwards makes names.idx and b resolve again.
  std::filesystem::current_path("a");
  VExportVeltra();
  std::filesystem::current_path("..");
  run = RunTool(VELTRA_COMPILE_TOOL, "--names names.idx --records a/Veltra.txt --out b" + rest);
  ASSERT_EQ(run.status, 0) << run.err;
  // Comparing whole files also covers the trees and pair tables, and the order of records that the
  // export already wrote sorted.
  EXPECT_EQ(ReadFile("b/Veltra.idx"), ReadFile("a/Veltra.idx"));
}

// A broken source: the file it replaces, its bytes (UTF-8, stored as GBK unless raw), and
// the place the message must name.
struct BadSource {
  // name becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores. file is a key of files_. where and says are looked for separately in stderr.
  const char* name;
  const char* file;
  std::string bytes;
  std::string where;
  std::string says;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name in
// place of a dump of the struct's bytes.
void PrintTo(const BadSource& c, std::ostream* os) { *os << c.name; }

std::string Unit(const std::string& lines) { return Gbk(lines); }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  while (times-- > 0) out += text;
  return out;
}

// One valid unit of eight lines in UTF-8, which the cases cut up. Its NO. line takes 11 bytes, so
// substr(11) is the unit without it, and substr up to "DEF=" keeps the first seven lines.
const std::string kGood =
    "NO.=000000\nW_C=人\nG_C=N\nE_C=\nW_E=person\nG_E=N\nE_E=\nDEF=human|人\n";

// Columns count characters, not bytes. In "DEF=human|人,nosuch|无" the DEF starts at column 5,
// human|人 fills 5 to 11, the comma is 12 and the unknown name starts at 13. Lines count the empty
// ones too: in WrongTag the good unit takes 1 to 8, the gap is 9, and G_X is the third line after
// it, 12. In RecordTooLong, 120 times 人 is 240 bytes of GBK, and the other fields' 18 bytes carry
// the text past 255.
std::vector<BadSource> BadSources() {
  return {
      {"WrongTag", "src/records.txt", Unit(kGood + "\nNO.=000000\nW_C=书\nG_X=N\n"),
       "records.txt:12:1:", "expected \"G_C=\""},
      {"ShortNo", "src/records.txt", Unit("NO.=12\n" + kGood.substr(11)),
       "records.txt:1:5:", "six digits"},
      {"NoEmptyLineBetweenUnits", "src/records.txt", Unit(kGood + kGood),
       "records.txt:9:1:", "eight lines"},
      {"UnitEndsEarly", "src/records.txt", Unit(kGood.substr(0, kGood.find("DEF="))),
       "records.txt:7:", "\"DEF=\""},
      {"UnknownSememe", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF=human|人,nosuch|无\n"),
       "records.txt:8:13:", "not in the name table"},
      {"ItemTwice", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF=human|人,human|人\n"),
       "records.txt:8:5:", "the same item written twice"},
      {"EmptyItem", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF=human|人,,human|人\n"),
       "records.txt:8:12:", "an empty item"},
      {"BraceNotClosed", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF={human|人\n"),
       "records.txt:8:12:", "ends with \"}\""},
      {"RecordTooLong", "src/records.txt",
       Unit("NO.=000000\nW_C=人\nG_C=N\nE_C=" + Repeat("人", 120) +
            "\nW_E=person\nG_E=N\nE_E=\nDEF=human|人\n"),
       "records.txt:1:", "longer than 255"},
      {"NotGbk", "src/records.txt", "NO.=000000\nW_C=\xC8\xFF\n", "records.txt:2:5:", "not GBK"},
      {"StrayCr", "src/records.txt", Unit("NO.=000000\nW_C=人\r工\n"), "records.txt:2:6:", "CR"},
      {"ByteOrderMark", "src/records.txt", "\xEF\xBB\xBF" + Unit(kGood),
       "records.txt:1:1:", "byte order mark"},
      {"NoRecords", "src/records.txt", "\n\n", "records.txt: error", "no records"},
      {"OddIndent", "src/trees/tree00.txt", Unit("entity|实体\n   thing|万物\n"),
       "tree00.txt:2:1:", "two spaces"},
      {"DepthJump", "src/trees/tree00.txt", Unit("entity|实体\n    thing|万物\n"),
       "tree00.txt:2:1:", "one level deeper"},
      {"IndentedRoot", "src/trees/tree03.txt", Unit("  aValue|属性值\n"),
       "tree03.txt:1:1:", "root"},
      {"NodeWithoutBar", "src/trees/tree00.txt", Unit("entity|实体\n  thing\n"),
       "tree00.txt:2:3:", "english|chinese"},
      {"TooDeep", "src/trees/tree00.txt",
       [] {
         std::string t;
         for (int d = 0; d <= 16; ++d) t += std::string(2 * d, ' ') + "a|b\n";
         return t;
       }(),
       "tree00.txt:17:1:", "16 levels"},
      {"UnknownPairName", "src/value_pairs.txt", Unit("good|好,bad|坏\nbad|坏,worse|更坏\n"),
       "value_pairs.txt:2:", "\"worse|更坏\" is not in the name table"},
      {"PairWithoutComma", "src/head_pairs.txt", Unit("buy|买 sell|卖\n"),
       "head_pairs.txt:1:1:", "separated by one"},
      {"SamePairTwice", "src/value_pairs.txt",
       Unit("good|好,bad|坏\ntall|高,short|矮\ngood|好,bad|坏\n"),
       "value_pairs.txt:3:", "same pair as on line 1"},
      {"NamesLackAKeySememe", "src/names.idx",
       test::NameTableFile(SampleSememes(), test::DefaultRoleNames(), false), "names.idx: error",
       "lacks \"aValue|"},
  };
}

// Joins the full set of sources with one parameter, so that each case differs from a compile that
// works by a single file.
class CompilerBadSource : public CompilerSources, public testing::WithParamInterface<BadSource> {};

TEST_P(CompilerBadSource, IsReportedWithFileAndLineAndChangesNothing) {
  const BadSource& c = GetParam();
  // Replaces one source of the set, or adds a tree the set does not have.
  files_[c.file] = c.bytes;
  std::filesystem::create_directories("out");
  // Stands for a dictionary from an earlier compile, which a failed run must leave untouched.
  WriteFile("out/Veltra.idx", "old image");
  const ToolRun run = Compile();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile("out/Veltra.idx"), "old image");
  EXPECT_FALSE(test::FileExists("out/VeltraCDR.idx"));
  const auto entries = std::distance(std::filesystem::directory_iterator("out"),
                                     std::filesystem::directory_iterator());
  // The old image must be the one entry left. This also catches a staging folder that a failed
  // compile did not remove.
  EXPECT_EQ(entries, 1);
}

// Names each test after its case, so a failure shows up as, say, WrongTag instead of a number.
INSTANTIATE_TEST_SUITE_P(Cases, CompilerBadSource, testing::ValuesIn(BadSources()),
                         [](const auto& info) { return std::string(info.param.name); });

// A DEF and what the compiler makes of it: refused at column (counted in characters, the
// DEF's first at 5) with a message that says, or stored as written when column is 0.
struct DefCase {
  // column doubles as the verdict: 0 marks a DEF that must be accepted, and says is then not
  // looked at.
  const char* name;
  std::string def;  // UTF-8
  int column;
  std::string says;
};

// To find a column, count characters from 5. In "eat|吃,patient=<>human|人" eat|吃 fills 5 to 9, the
// comma is 10, patient= runs from 11 to 18, "<>" is 19 and 20, and the dropped text starts at 21.
// In ParenthesisTooLong, 62 letters and the two parentheses make 64 bytes, one over the limit. New
// cases can go anywhere, as the test derives line numbers from the index.
std::vector<DefCase> DefCases() {
  return {
      {"SpaceBeforeSymbol", "human|人, #occupation|职位", 13,
       "would be stored otherwise than written: a space before a name is stored as the item's "
       "symbol\n  as written: human|人, #occupation|职位\n  as stored:  "
       "human|人,^#occupation|职位"},
      {"TwoSymbols", "#*eat|吃", 5,
       "two symbols before a name are stored as \"^\" and the second\n"
       "  as written: #*eat|吃\n  as stored:  ^*eat|吃"},
      {"ParenthesisNeverClosed", "tool|用具,(eat|吃", 13, "this \"(\" is never closed"},
      {"EmptyDef", "", 5, "the DEF is empty"},
      {"BlankDef", "  ", 5, "the DEF is empty"},
      {"TextAfterPlaceholder", "eat|吃,patient=<>human|人", 21,
       "what follows \"<>\" in its item is dropped\n"
       "  as written: eat|吃,patient=<>human|人\n  as stored:  eat|吃,patient=<>"},
      {"EqualsWithoutRole", "=eat|吃", 5, "a \"=\" without a role name before it is dropped"},
      // Read back the same, but the space is the item's symbol.
      {"SpaceBeforeName", "human|人, eat|吃", 13, "a DEF holds no spaces between its items"},
      {"SpaceAfterRole", "eat|吃,patient= human|人", 19, "a space before a name"},
      {"ItemBeforeParenthesis", "human|人,eat|吃(x)", 13,
       "\"eat|吃\" before it would be kept as text, not as an item"},
      {"ItemAfterParenthesis", "human|人,(x),eat|吃", 17,
       "\"eat|吃\" after the part in parentheses would be kept as text"},
      {"ParenthesisClosesNothing", "human|人,(x))", 16, "a \")\" that closes no \"(\""},
      {"ParenthesisWithoutItems", "(livestock|牲畜)", 5, "stands after the items and a comma"},
      {"ParenthesisTooLong", "human|人,(" + std::string(62, 'x') + ")", 13,
       "takes 64 bytes; a DEF stores at most 63"},
      // 倉 is 0x82 0x7D: its second byte is "}", but the DEF does not end with "}".
      {"BraceClosedByASecondByte", "{human|人,倉", 14, "ends with \"}\""},
      {"Braces", "{lose|失去,patient=wealth|钱财}", 0, ""},
      {"CaretAndSymbol", "human|人,^#occupation|职位", 0, ""},
      {"CaretAlone", "^eat|吃", 0, ""},
      {"RoleAndSymbol", "tool|用具,patient=*eat|吃", 0, ""},
      {"Placeholder", "eat|吃,patient=<>", 0, ""},
      {"PartInParentheses", "human|人,#occupation|职位,*cure|医治,medical|医,(livestock|牲畜)", 0,
       ""},
      {"PartsInParenthesesWithSpaces", "tool|用具,(for eating (吃)),(x)", 0, ""},
  };
}

// Names the DEFs use beyond those NameTableFile adds by itself. nosuch|无 must stay out, since
// CompilerMessages relies on its being unknown.
const std::vector<std::string>& DefSememes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> gbk;
    for (const char* n : {"occupation|职位", "eat|吃", "lose|失去", "wealth|钱财", "cure|医治",
                          "medical|医", "livestock|牲畜"}) {
      gbk.push_back(Gbk(n));
    }
    return gbk;
  }();
  return names;
}

// The records source of cases, one unit each: the DEF of case k is on line 9k + 8.
std::string DefUnits(const std::vector<DefCase>& cases) {
  std::string text;
  for (const DefCase& c : cases) {
    text += UnitText({.wc = "人", .we = "person", .def = c.def}) + "\r\n";
  }
  return text;
}

TEST(CompilerDefs, RefusesEveryDefThatWouldBeStoredOtherwiseAndKeepsTheRest) {
  test::TempDir dir;
  WriteFile("names.idx", test::NameTableFile(DefSememes()));
  const std::vector<DefCase> cases = DefCases();
  WriteFile("records.txt", DefUnits(cases));
  // One run reports every refused DEF, each at its own line.
  ToolRun run = RunTool(VELTRA_COMPILE_TOOL, "--names names.idx --records records.txt --out out");
  EXPECT_EQ(run.status, 1);
  std::vector<DefCase> sound;
  for (size_t k = 0; k < cases.size(); ++k) {
    const DefCase& c = cases[k];
    const std::string line = "records.txt:" + std::to_string(9 * k + 8) + ":";
    if (c.column == 0) {
      // An accepted DEF must cause no message on its line at any column. It is then kept for the
      // second compile.
      EXPECT_EQ(run.err.find(line), std::string::npos) << c.name << "\n" << run.err;
      sound.push_back(c);
      continue;
    }
    const size_t at = run.err.find(line + std::to_string(c.column) + ": error: ");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << run.err;
    // The text is searched from where this message starts, so an earlier case's message cannot
    // satisfy it.
    EXPECT_NE(run.err.find(c.says, at), std::string::npos) << c.name << "\n" << run.err;
  }
  // One refused DEF is enough to stop the whole dictionary from being written, however many others
  // are sound.
  EXPECT_FALSE(test::FileExists("out/Veltra.idx"));

  // The sound ones compile and read back from the dictionary exactly as written.
  WriteFile("records.txt", DefUnits(sound));
  run = RunTool(VELTRA_COMPILE_TOOL, "--names names.idx --records records.txt --out out");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(LoadFrom("out"), static_cast<int32_t>(sound.size()));
  // All the records have the same word, so their ids need not follow the order of the source.
  // Comparing multisets checks that each DEF came back unchanged without relying on that order.
  std::multiset<std::string> written, stored;
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1; id <= static_cast<int32_t>(sound.size()); ++id) {
    written.insert(Gbk(sound[id - 1].def));
    ASSERT_NE(VGetItem(id, VELTRA_ITEM_DEF, buffer), nullptr);
    stored.insert(buffer);
  }
  EXPECT_EQ(stored, written);
}

// True when text is well-formed UTF-8: what a UTF-8 terminal shows without mojibake.
bool IsUtf8(const std::string& text) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  // A UTF-8 character takes at least one byte and becomes four in UTF-32, so four times the length
  // is enough room and iconv cannot fail for lack of space. The four spare bytes keep the buffer
  // from being empty for an empty text.
  std::string out(4 * text.size() + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size(), out_left = out.size();
  char* to = out.data();
  // iconv returns -1 for an invalid sequence and for one cut off at the end. It moves the pointers
  // and counts it is given, so it works on local copies; the const_cast only meets its signature.
  const bool ok = iconv(cd, &in, &in_left, &to, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok;
}

TEST(CompilerMessages, AreUtf8AndCarryTheLibrarysOwnMessageConverted) {
  test::TempDir dir;
  WriteFile("names.idx", test::NameTableFile(DefSememes()));
  WriteFile("records.txt", UnitText({.wc = "人", .we = "person", .def = "human|人,nosuch|无"}) +
                               "\r\n" + UnitText({.wc = "吃", .we = "eat", .def = "#*eat|吃"}));
  // Both errors have to be found with and without the verifying step, and with the same text on
  // stdout.
  for (const char* verify : {"", " --no-verify"}) {
    const ToolRun run = RunTool(VELTRA_COMPILE_TOOL, std::string("--names names.idx --records "
                                                                 "records.txt --out out") +
                                                         verify);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsUtf8(run.out)) << run.out;
    EXPECT_TRUE(IsUtf8(run.err)) << run.err;
    // The library's name search says it failed; the compiler says where.
    EXPECT_EQ(run.out, "折半查找失败\n") << verify;
    EXPECT_NE(run.err.find("records.txt:8:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("as stored:  ^*eat|吃"), std::string::npos) << run.err;
  }
}

// The CompilerSources fixture in UTF-8, as a generator of UTF-8 sources writes them; the name
// table is the library's own file and stays GBK.
class CompilerUtf8Sources : public CompilerSources {
 protected:
  void SetUp() override {
    // The base must fill files_ first, as the loop converts what it finds there.
    CompilerSources::SetUp();
    for (auto& [path, bytes] : files_) {
      if (path != "src/names.idx") bytes = test::Utf8(bytes);
    }
  }
  // The option starts with a space because CompileWith appends it directly to the output folder.
  ToolRun CompileUtf8() const { return CompileWith("out", " --encoding utf-8"); }
};

TEST_F(CompilerUtf8Sources, CompileIntoTheSameImageAsTheirGbkForm) {
  ToolRun run = CompileUtf8();
  ASSERT_EQ(run.status, 0) << run.err;
  // Read now, because the GBK compile below writes into the same folder.
  const std::string utf8_image = ReadFile("out/Veltra.idx");
  for (auto& [path, bytes] : files_) {
    if (path != "src/names.idx") bytes = Gbk(bytes);
  }
  run = Compile();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("out/Veltra.idx"), utf8_image);
  // A byte order mark is a UTF-8 source's right, and a GBK source's mistake.
  files_["src/head_pairs.txt"] = "\xEF\xBB\xBF" + test::Utf8(files_.at("src/head_pairs.txt"));
  run = Compile();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("head_pairs.txt:1:1: error: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--encoding utf-8"), std::string::npos) << run.err;
}

TEST_F(CompilerUtf8Sources, CharactersGbkCannotWriteAreErrorsAtTheirLineAndColumn) {
  // 😀 takes four bytes but counts as one character, so it stands at column 6, right after 人 at 5.
  // The byte 0xFF is not UTF-8 at all and gets a message of its own kind.
  files_["src/records.txt"] =
      "NO.=000000\nW_C=人😀\nG_C=N\nE_C=\xFF\nW_E=person\nG_E=N\nE_E=\nDEF=human|人\n";
  // On the third line Ω is at column 3, the bar at 4 and the euro sign at 5. The run must report
  // this file too, although the records already have errors.
  files_["src/trees/tree00.txt"] = "entity|实体\n  thing|万物\n  Ω|€\n";
  const ToolRun run = CompileUtf8();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsUtf8(run.err)) << run.err;
  for (const char* says : {"records.txt:2:6: error: U+1F600 has no GBK form",
                           "records.txt:4:5: error: not UTF-8 text (byte 0xFF)"}) {
    EXPECT_NE(run.err.find(says), std::string::npos) << says << "\n" << run.err;
  }
  // Ω is GBK (A6B8); the euro sign is not.
  EXPECT_NE(run.err.find("tree00.txt:3:5: error: U+20AC has no GBK form"), std::string::npos)
      << run.err;
}

// A tool's command line and the status it ends with.
struct CommandCase {
  const char* tool;
  std::string args;
  int status;
  std::string says;  // on stdout for status 0, stderr otherwise
};

TEST(ToolCommandLines, HelpUsageErrorsAndExitStatuses) {
  test::TempDir dir;
  // A complete and valid command line whose files do not exist. Alone it ends with 1. With a bad
  // argument added it must end with 2, which shows that the arguments are judged before a file is
  // opened.
  const std::string compile_files = "--names n.idx --records r.txt --out o";
  const std::vector<CommandCase> cases = {
      {VELTRA_COMPILE_TOOL, "--help", 0, "tree00.txt to tree10.txt"},
      {VELTRA_COMPILE_TOOL, "-h", 0, "Exit status: 0 the dictionary was written; 1 the sources"},
      {VELTRA_COMPILE_TOOL, "--help", 0, "--encoding NAME"},
      {VELTRA_COMPILE_TOOL, "--records r.txt --out o", 2, "--names is required (see --help)"},
      {VELTRA_COMPILE_TOOL, compile_files + " --frobnicate", 2,
       "unknown argument \"--frobnicate\""},
      {VELTRA_COMPILE_TOOL, "--frobnicate", 2, "unknown argument \"--frobnicate\""},
      {VELTRA_COMPILE_TOOL, compile_files + " --encoding latin1", 2, "--encoding: latin1"},
      {VELTRA_COMPILE_TOOL, compile_files + " --out", 2, "--out"},
      {VELTRA_COMPILE_TOOL, compile_files, 1, "n.idx: error: cannot open"},
      {VELTRA_MAKE_NAMES_TOOL, "--help", 0, "docs/key-sememes.md"},
      {VELTRA_MAKE_NAMES_TOOL, "--help", 0, "Exit status: 0 the table was written"},
      {VELTRA_MAKE_NAMES_TOOL, "--sememes s.txt --out n.idx", 2, "--roles is required"},
      {VELTRA_MAKE_NAMES_TOOL, "--sememes s.txt --roles r.txt --out n.idx --encoding UTF-16", 2,
       "--encoding"},
      {VELTRA_MAKE_NAMES_TOOL, "--sememes s.txt --roles r.txt --out n.idx", 1,
       "s.txt: error: cannot open"},
  };
  for (const CommandCase& c : cases) {
    const ToolRun run = RunTool(c.tool, c.args);
    EXPECT_EQ(run.status, c.status) << c.tool << " " << c.args;
    // Help goes to stdout and errors to stderr, so the case's status decides which stream is
    // searched.
    const std::string& text = c.status == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.tool << " " << c.args << "\n" << text;
  }
  // None of these runs may leave an output behind, not even those that got as far as opening their
  // sources.
  EXPECT_FALSE(test::FileExists("o"));
  EXPECT_FALSE(test::FileExists("n.idx"));
}

// The sememe list of a name table with some key sememes left out, UTF-8.
std::string SememeList(const std::vector<std::string>& leave_out) {
  std::string text = "eat|吃\nlivestock|牲畜\n";
  for (const std::string& key : test::KeySememeNames()) {
    // The key names come in GBK, while leave_out and the result are UTF-8, so the name is
    // converted before it is compared.
    const std::string name = test::Utf8(key);
    if (std::find(leave_out.begin(), leave_out.end(), name) == leave_out.end()) {
      text += name + "\n";
    }
  }
  return text;
}

TEST(MakeNames, ListsEveryMissingKeySememeInOneRun) {
  test::TempDir dir;
  // The tool is run without an encoding option, so the list has to be GBK. The three names left
  // out must all appear in one message, in the order the expected text fixes.
  WriteFile("sememes.txt", Gbk(SememeList({"part|部件", "time|时间", "community|团体"})));
  WriteFile("roles.txt", "agent\n");
  const ToolRun run =
      RunTool(VELTRA_MAKE_NAMES_TOOL, "--sememes sememes.txt --roles roles.txt --out names.idx");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsUtf8(run.err)) << run.err;
  EXPECT_NE(
      run.err.find("sememes.txt: error: lacks 3 of the 19 key sememes the library needs "
                   "(see docs/key-sememes.md):\n  part|部件\n  time|时间\n  community|团体\n"),
      std::string::npos)
      << run.err;
  EXPECT_FALSE(test::FileExists("names.idx"));
}

TEST(MakeNames, ReadsUtf8ListsIntoTheSameTable) {
  test::TempDir dir;
  const std::string list = SememeList({});
  WriteFile("sememes.txt", Gbk(list));
  // Plain ASCII, so the same bytes serve the GBK run and the UTF-8 run.
  WriteFile("roles.txt", "agent\npatient\n");
  ASSERT_EQ(RunTool(VELTRA_MAKE_NAMES_TOOL, "--sememes sememes.txt --roles roles.txt --out gbk.idx")
                .status,
            0);
  // The mark stands right before the first name. If it were read as part of that name, the two
  // tables would differ.
  WriteFile("sememes.txt", "\xEF\xBB\xBF" + list);
  const ToolRun run = RunTool(VELTRA_MAKE_NAMES_TOOL,
                              "--sememes sememes.txt --roles roles.txt --out utf8.idx --encoding "
                              "utf-8");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("utf8.idx"), ReadFile("gbk.idx"));
}

// The user's guide lists the key sememes; the list names every one the library needs.
TEST(MakeNames, KeySememeGuideListsAllNineteen) {
  const std::string guide = ReadFile(std::string(VELTRA_SOURCE_DIR) + "/docs/key-sememes.md");
  for (const std::string& key : test::KeySememeNames()) {
    // In a Markdown table, "|" is escaped with a backslash.
    std::string name = test::Utf8(key);
    // Escapes the bar as the guide writes it, so the text searched for is the name in backquotes
    // with "\|" in place of "|".
    name.replace(name.find('|'), 1, "\\|");
    EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << name;
  }
}

TEST(CompilerLarge, HundredThousandRecordsCompileIntoAnImageThatLoads) {
  test::TempDir dir;
  constexpr int kCount = 100000;
  const compiler::SyntheticSources sources = compiler::MakeSyntheticDictionary(kCount, 7);
  WriteFile("names.idx", sources.names);
  WriteFile("records.txt", sources.records);
  compiler::CompileOptions options;
  options.names = "names.idx";
  options.records = "records.txt";
  options.out = "out";
  // Here the compiler is called as a library, without starting the tool, which gives the test the
  // summary directly.
  compiler::Diagnostics diag(stderr);
  diag.set_quiet(true);
  compiler::CompileSummary summary;
  ASSERT_TRUE(compiler::Compile(options, &diag, &summary));
  EXPECT_EQ(summary.records, kCount);
  ASSERT_EQ(LoadFrom("out"), kCount);

  // Every record reads back, in W_C order, and the first source unit is found by its word.
  char previous[VELTRA_ITEM_BUFFER_SIZE] = "", wc[VELTRA_ITEM_BUFFER_SIZE];
  // Steps by 997, which reads 101 records from id 1 to id 99701 instead of all of them.
  for (int32_t id = 1; id <= kCount; id += 997) {
    ASSERT_NE(VGetItem(id, VELTRA_ITEM_WC, wc), nullptr) << id;
    // Equal words are allowed, since several records may share one. std::string compares bytes as
    // unsigned values, so this is the GBK byte order even for bytes above 0x7F.
    EXPECT_LE(std::string(previous), std::string(wc)) << id;
    std::strcpy(previous, wc);
  }
  // The word of the first unit runs from behind its tag to the CR of the line end, so this relies
  // on the generated source having CR LF lines.
  const size_t start = sources.records.find("W_C=") + 4;
  const std::string first =
      sources.records.substr(start, sources.records.find('\r', start) - start);
  static HitList hits;
  EXPECT_GE(VSearchWord(first.c_str(), &hits, VELTRA_MODE_CHINESE_EXACT), 1);
}

// A large source is split and checked on several threads; its messages still come once each,
// in file order, and the library's own message once for each unknown name.
TEST(CompilerLarge, ErrorsOfALargeSourceComeOnceEachInFileOrder) {
  test::TempDir dir;
  constexpr int kCount = 100000;
  const compiler::SyntheticSources sources = compiler::MakeSyntheticDictionary(kCount, 7);
  WriteFile("names.idx", sources.names);
  std::vector<std::string> units;
  // Cuts the source after each empty line and keeps the separator with its unit, so that joining
  // the units gives the source back. The source must end with an empty line as well: without one,
  // find returns npos and the end would wrap round to 3.
  for (size_t at = 0; at < sources.records.size();) {
    const size_t end = sources.records.find("\r\n\r\n", at) + 4;
    units.push_back(sources.records.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(units.size(), static_cast<size_t>(kCount));
  // Each unit takes 9 lines: unit k's NO. is on line 9k + 1, its DEF on line 9k + 8. The
  // messages of a run, in order, each once.
  auto expect_in_order = [](const ToolRun& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.status, 1);
    size_t previous = 0;
    for (const std::string& line : lines) {
      const size_t at = run.err.find(line);
      ASSERT_NE(at, std::string::npos) << line << "\n" << run.err;
      EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << line << "\n" << run.err;
      EXPECT_GE(at, previous) << line << "\n" << run.err;
      previous = at;
    }
  };
  // Takes a list of units and writes them out as one source, so each scenario can start from a
  // fresh copy of units.
  auto compile = [&](std::vector<std::string> changed) {
    std::string records;
    for (const std::string& unit : changed) records += unit;
    WriteFile("records.txt", records);
    return RunTool(VELTRA_COMPILE_TOOL, "--names names.idx --records records.txt --out out");
  };

  // Broken units stop the compile while the source is read.
  std::vector<std::string> changed = units;
  for (const int k : {2, 80000}) changed[static_cast<size_t>(k)].replace(0, 10, "NO.=00000x");
  ToolRun run = compile(changed);
  expect_in_order(run, {"records.txt:" + std::to_string(9 * 2 + 1) + ":5: error: NO. must",
                        "records.txt:" + std::to_string(9 * 80000 + 1) + ":5: error: NO. must"});

  // A stray CR is reported as the lines are split, before any unit is read.
  changed = units;
  changed[2].replace(0, 10, "NO.=00000x");
  changed[40000].replace(changed[40000].find("W_E=") + 4, 0, "a\rb");
  run = compile(changed);
  expect_in_order(run, {"records.txt:" + std::to_string(9 * 40000 + 5) + ":6: error: a CR",
                        "records.txt:" + std::to_string(9 * 2 + 1) + ":5: error: NO. must"});

  // DEFs with an unknown name are refused while the units are checked.
  changed = units;
  std::vector<std::string> expected;
  for (const int k : {3, 50001, 99990}) {
    std::string& unit = changed[static_cast<size_t>(k)];
    unit.replace(unit.find("DEF=") + 4, 0, Gbk("nosuch|无,"));
    expected.push_back("records.txt:" + std::to_string(9 * k + 8) + ":5: error: DEF error at");
  }
  run = compile(changed);
  expect_in_order(run, expected);
  // Three unknown names, three library messages. A name looked up again while checking must not
  // print a fourth.
  EXPECT_EQ(run.out, "折半查找失败\n折半查找失败\n折半查找失败\n");
  EXPECT_FALSE(test::FileExists("out/Veltra.idx"));
}

}  // namespace
}  // namespace veltra
