// compiler_test.cc: the dictionary compiler, from text sources to a Veltra.idx that loads.
#include "compiler/compiler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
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

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs a tool with arguments, in the current directory.
ToolRun RunTool(const char* tool, const std::string& args) {
  const std::string command = std::string(tool) + " " + args + " >tool.out 2>tool.err";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile("tool.out"), ReadFile("tool.err")};
}

const std::vector<Entry>& ThreeWords() {
  static const std::vector<Entry> entries = {
      {"人", "N", "~们", "person", "N", "a kind ~", "human|人"},
      {"大学", "N", "上~", "university", "N", "", "InstitutePlace|场所,@study|学习,education|教育"},
      {"工人", "N", "", "worker", "N", "", "human|人,#occupation|职位,agent=produce|制造"},
  };
  return entries;
}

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
    std::string lf = UnitText(ThreeWords()[1], 42);
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
    files_["src/records.txt"] =
        UnitText(ThreeWords()[0]) + "\r\n\r\n" + lf + " \t\n" + UnitText(ThreeWords()[2]) + "\r\n";
    files_["src/trees/tree00.txt"] =
        Gbk("entity|实体\n  thing|万物\n    human|人\n  time|时间  \n\nevent|事件\n");
    files_["src/trees/tree06.txt"] = "MainRole\r\n  agent\r\n";
    files_["src/value_pairs.txt"] =
        Gbk("tall|高,short|矮\ngood|好 , bad|坏\n\nbad|坏,good|好\ntall|高,bad|坏\n");
    files_["src/head_pairs.txt"] = Gbk("buy|买,sell|卖\n");
  }

  void WriteSources() const {
    for (const auto& [path, bytes] : files_) WriteFile(path, bytes);
  }

  ToolRun Compile(const std::string& out = "out") const {
    WriteSources();
    return RunTool(VELTRA_COMPILE_TOOL,
                   "--names src/names.idx --records src/records.txt --trees src/trees "
                   "--value-pairs=src/value_pairs.txt --head-pairs src/head_pairs.txt --out " +
                       out);
  }

  test::TempDir dir_;
  std::map<std::string, std::string> files_;
};

// Loads the dictionary of folder and comes back; the engine keeps it.
int32_t LoadFrom(const std::string& folder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const int32_t count = VInitial(nullptr, VELTRA_LOAD_ALL);
  std::filesystem::current_path(previous);
  return count;
}

TEST_F(CompilerSources, CompilesUnitsIntoSortedNumberedRecords) {
  const ToolRun run = Compile("out/nested");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 records, 7 tree nodes, 4 value pairs, 1 head pairs"), std::string::npos)
      << run.out;
  ASSERT_EQ(LoadFrom("out/nested"), 3);
  // GBK order: 大学 (B4F3), 工人 (B9A4), 人 (C8CB); each numbered by its place.
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const int order[] = {1, 2, 0};
  for (int32_t id = 1; id <= 3; ++id) {
    ASSERT_NE(VGetItem(id, VELTRA_ITEM_RECORD, buffer), nullptr);
    EXPECT_EQ(std::string(buffer), UnitText(ThreeWords()[order[id - 1]], id));
  }
  // The name table is placed beside the image, CR LF line ends kept.
  EXPECT_EQ(ReadFile("out/nested/VeltraCDR.idx"), files_.at("src/names.idx"));
  // Nothing of the staging folder is left behind.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator("out/nested")) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Veltra.idx", "VeltraCDR.idx"}));
}

TEST_F(CompilerSources, NameTableWithLfLineEndsIsStoredWithCrLf) {
  std::string lf = files_.at("src/names.idx");
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
  const std::string crlf = files_.at("src/names.idx");
  files_["src/names.idx"] = lf;
  ASSERT_EQ(Compile().status, 0);
  EXPECT_EQ(ReadFile("out/VeltraCDR.idx"), crlf);
  EXPECT_EQ(LoadFrom("out"), 3);
}

TEST_F(CompilerSources, CarriesTheTreesAndThePairTables) {
  ASSERT_EQ(Compile().status, 0);
  ASSERT_EQ(LoadFrom("out"), 3);
  auto walk = [](int tree) {
    std::vector<std::pair<int, std::string>> nodes;
    VPutNewTree(tree);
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
  for (int t : {1, 5, 10}) EXPECT_TRUE(walk(t).empty()) << t;

  // Keys ascend; the counterparts of one key keep the file's order.
  KnowledgeBase& kb = Engine();
  auto s = [&](const char* name) { return kb.FindSememe(Gbk(name).c_str()); };
  const Image& image = *kb.image();
  ASSERT_EQ(image.value_pair_count(), 4);
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < 4; ++i) {
    pairs.push_back({image.value_pair_keys()[i], image.value_pair_values()[i]});
  }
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
  const std::string rest = " --trees " + sample + "/trees --value-pairs " + sample +
                           "/value_pairs.txt --head-pairs " + sample + "/head_pairs.txt";
  ToolRun run = RunTool(VELTRA_COMPILE_TOOL,
                        "--names names.idx --records " + sample + "/records.txt --out a" + rest);
  ASSERT_EQ(run.status, 0) << run.err;
  const int32_t count = LoadFrom("a");
  ASSERT_GT(count, 40);
  std::filesystem::current_path("a");
  VExportVeltra();
  std::filesystem::current_path("..");
  run = RunTool(VELTRA_COMPILE_TOOL, "--names names.idx --records a/Veltra.txt --out b" + rest);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("b/Veltra.idx"), ReadFile("a/Veltra.idx"));
}

// A broken source: the file it replaces, its bytes (UTF-8, stored as GBK unless raw), and
// the place the message must name.
struct BadSource {
  const char* name;
  const char* file;
  std::string bytes;
  std::string where;
  std::string says;
};

void PrintTo(const BadSource& c, std::ostream* os) { *os << c.name; }

std::string Unit(const std::string& lines) { return Gbk(lines); }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  while (times-- > 0) out += text;
  return out;
}

const std::string kGood =
    "NO.=000000\nW_C=人\nG_C=N\nE_C=\nW_E=person\nG_E=N\nE_E=\nDEF=human|人\n";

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
       "records.txt:8:14:", "not in the name table"},
      {"ItemTwice", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF=human|人,human|人\n"),
       "records.txt:8:5:", "the same item written twice"},
      {"EmptyItem", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF=human|人,,human|人\n"),
       "records.txt:8:13:", "an empty item"},
      {"BraceNotClosed", "src/records.txt",
       Unit(kGood.substr(0, kGood.find("DEF=")) + "DEF={human|人\n"),
       "records.txt:8:13:", "ends with \"}\""},
      {"RecordTooLong", "src/records.txt",
       Unit("NO.=000000\nW_C=人\nG_C=N\nE_C=" + Repeat("人", 120) +
            "\nW_E=person\nG_E=N\nE_E=\nDEF=human|人\n"),
       "records.txt:1:", "longer than 255"},
      {"NotGbk", "src/records.txt", "NO.=000000\nW_C=\xC8\xFF\n", "records.txt:2:5:", "not GBK"},
      {"StrayCr", "src/records.txt", Unit("NO.=000000\nW_C=人\r工\n"), "records.txt:2:7:", "CR"},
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
       "value_pairs.txt:2:", "\"" + Gbk("worse|更坏") + "\" is not in the name table"},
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

class CompilerBadSource : public CompilerSources, public testing::WithParamInterface<BadSource> {};

TEST_P(CompilerBadSource, IsReportedWithFileAndLineAndChangesNothing) {
  const BadSource& c = GetParam();
  files_[c.file] = c.bytes;
  std::filesystem::create_directories("out");
  WriteFile("out/Veltra.idx", "old image");
  const ToolRun run = Compile();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile("out/Veltra.idx"), "old image");
  EXPECT_FALSE(test::FileExists("out/VeltraCDR.idx"));
  const auto entries = std::distance(std::filesystem::directory_iterator("out"),
                                     std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompilerBadSource, testing::ValuesIn(BadSources()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompilerCommandLine, HelpMissingFilesAndUnknownArguments) {
  test::TempDir dir;
  ToolRun run = RunTool(VELTRA_COMPILE_TOOL, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("tree00.txt to tree10.txt"), std::string::npos);
  EXPECT_EQ(RunTool(VELTRA_COMPILE_TOOL, "--records r.txt --out o").status, 1);
  EXPECT_EQ(RunTool(VELTRA_COMPILE_TOOL, "--frobnicate").status, 1);
  run = RunTool(VELTRA_COMPILE_TOOL, "--names n.idx --records r.txt --out o");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("n.idx: error: cannot open"), std::string::npos) << run.err;
  EXPECT_FALSE(test::FileExists("o"));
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
  compiler::Diagnostics diag(stderr);
  diag.set_quiet(true);
  compiler::CompileSummary summary;
  ASSERT_TRUE(compiler::Compile(options, &diag, &summary));
  EXPECT_EQ(summary.records, kCount);
  ASSERT_EQ(LoadFrom("out"), kCount);

  // Every record reads back, in W_C order, and the first source unit is found by its word.
  char previous[VELTRA_ITEM_BUFFER_SIZE] = "", wc[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1; id <= kCount; id += 997) {
    ASSERT_NE(VGetItem(id, VELTRA_ITEM_WC, wc), nullptr) << id;
    EXPECT_LE(std::string(previous), std::string(wc)) << id;
    std::strcpy(previous, wc);
  }
  const size_t start = sources.records.find("W_C=") + 4;
  const std::string first =
      sources.records.substr(start, sources.records.find('\r', start) - start);
  static HitList hits;
  EXPECT_GE(VSearchWord(first.c_str(), &hits, VELTRA_MODE_CHINESE_EXACT), 1);
}

}  // namespace
}  // namespace veltra
