// make_seeds.cc: writes a seed corpus for every fuzz target: veltra_fuzz_seeds <dir>.
//
// <dir>/index_image holds the fixture's Veltra.idx, <dir>/name_table its VeltraCDR.idx, and
// def_text, unit and search hold its DEF texts, text units and queries.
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
  return 0;
}
