// make_seeds.cc: writes a seed corpus for every fuzz target: veltra_fuzz_seeds <dir>.
//
// <dir>/index_image holds the fixture's Veltra.idx, <dir>/name_table its VeltraCDR.idx, and
// def_text, unit and search hold its DEF texts, text units and queries, and calls some
// sequences of calls.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_fixture.h"
#include "support/temp_dir.h"

namespace {

void WriteAll(const std::filesystem::path& dir, const std::vector<std::string>& seeds) {
  std::filesystem::create_directories(dir);
  int k = 0;
  for (const std::string& seed : seeds) {
    veltra::test::WriteFile((dir / ("seed" + std::to_string(k++))).string(), seed);
  }
}

// Call sequences for fuzz_calls (its input format is described there): each stages, reads,
// searches, walks or draws in one of the ways a host does.
std::vector<std::string> CallSequences() {
  enum Op : char {
    kInitial = 0,
    kSearchWord,
    kSearchDef,
    kSearchRelative,
    kGetItem,
    kSameRecord,
    kDittoDef,
    kDittoWord,
    kStat,
    kVerify,
    kStage,
    kCommit,
    kExport,
    kPutTree,
    kNextDepth,
    kGetNode,
    kLocate,
    kDraw,
    kSave,
    kDamagedReload
  };
  // Seed texts 0 and 1 are the first record's W_C and W_E; units are the fixture's records.
  auto bytes = [](std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
  };
  std::vector<std::string> seeds;
  std::string searches;
  for (int text = 0; text < 60; ++text) {
    searches += bytes({kSearchWord, text, text % 9});
    searches += bytes({kSearchDef, text, text % 6, kSearchRelative, text, text % 10});
  }
  seeds.push_back(searches);
  // Modify record 2 (its own text, NO. 000002), read it, commit, read and search again.
  seeds.push_back(bytes({kStage, 1, 2, 1, kGetItem, 2, 0, kGetItem, 2, 1, kCommit, kGetItem, 2, 0,
                         kSearchWord, 2, 5}));
  // Append the extra seed unit, delete record 1, commit.
  seeds.push_back(bytes({kStage, 29, 0, 0, kStage, 0, 1, 2, kGetItem, 1, 0, kGetItem, 1, 255,
                         kCommit, kStat, 0, kStat, 3}));
  // Walk, locate, draw and save a tree.
  seeds.push_back(bytes({kPutTree, 0, kNextDepth, kGetNode, kNextDepth, kGetNode, kGetNode,
                         kLocate,  0, 64,         kDraw,    3,          kDraw,    0,
                         kDraw,    1, kDraw,      0,        kSave,      0}));
  // Stage, reload over a damaged image and a missing name table, then commit what survived.
  seeds.push_back(bytes({kStage, 3, 4, 1, kDamagedReload, 0, 100, kDamagedReload, 3, kGetItem, 4, 0,
                         kCommit, kExport}));
  // Lookups and checks.
  seeds.push_back(
      bytes({kDittoDef, 1,  61,          kDittoWord, 20, 0, kDittoWord,  21, 1, kVerify, 70,
             kVerify,   75, kSameRecord, 0,          1,  0, kSameRecord, 4,  5, 1,       9}));
  // Every load mode, then a commit with nothing staged.
  seeds.push_back(bytes(
      {kInitial, 0, kInitial, 1, kInitial, 2, kInitial, 3, kInitial, 4, kCommit, kInitial, 0}));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltra_fuzz_seeds <dir>\n");
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::string image, names;
  {
    veltra::test::TempDir dir;
    veltra::fuzz::WriteFixture();
    image = veltra::test::ReadFile("Veltra.idx");
    names = veltra::test::ReadFile("VeltraCDR.idx");
  }
  WriteAll(out / "index_image", {image});
  WriteAll(out / "name_table", {names});
  WriteAll(out / "def_text", veltra::fuzz::SeedDefs());
  WriteAll(out / "unit", veltra::fuzz::SeedUnits());
  WriteAll(out / "search", veltra::fuzz::SeedQueries());
  WriteAll(out / "calls", CallSequences());
  return 0;
}
