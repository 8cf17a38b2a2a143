// fuzz_search.cc: fuzzes every search with arbitrary query texts over the fixture dictionary.
//
// The input, NUL-terminated, is searched with every word search mode and a few others, the
// three DEF searches, the eight relative searches (each Chinese and English) and the node
// search of every tree.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_fixture.h"
#include "veltra.h"

namespace {

constexpr int32_t kWordModes[] = {
    VELTRA_MODE_SEMEME, VELTRA_MODE_SEMEME | VELTRA_ENGLISH, VELTRA_MODE_CHINESE_PREFIX,
    VELTRA_MODE_CHINESE_SUFFIX, VELTRA_MODE_CHINESE_CONTAINS, VELTRA_MODE_CHINESE_EXACT,
    VELTRA_MODE_ENGLISH_PREFIX, VELTRA_MODE_ENGLISH_WORD, VELTRA_MODE_ENGLISH_EXACT,
    // Outside the table.
    0, -1, 0x1000, 0x1005, 0x1100, 0x1102, 0x1105, 0x2001, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veltra::fuzz::EnterFixtureDir(argc, argv);
  veltra::fuzz::WriteFixture();
  veltra::fuzz::LoadFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  const std::unique_ptr<char[]> query(new char[size + 1]);
  std::memcpy(query.get(), data, size);
  query[size] = 0;
  static HitList hits;
  static std::vector<HitGroup> groups(VELTRA_MAX_GROUPS);
  for (const int32_t mode : kWordModes) {
    const int32_t n = VSearchWord(query.get(), &hits, mode);
    if (n < -1 || n > VELTRA_MAX_HITS) veltra::fuzz::Fail("VSearchWord count out of range");
  }
  for (int32_t mode = VELTRA_DEF_SAME; mode <= VELTRA_DEF_COUNTERPART_HEAD; ++mode) {
    for (const int32_t m : {mode, mode | VELTRA_ENGLISH}) {
      const int32_t n = VSearchDEF(query.get(), groups.data(), m);
      if (n < -1 || n > VELTRA_MAX_GROUPS) veltra::fuzz::Fail("VSearchDEF count out of range");
    }
  }
  for (int32_t mode = VELTRA_REL_PARTS; mode <= VELTRA_REL_TIMES; ++mode) {
    for (const int32_t m : {mode, mode | VELTRA_ENGLISH}) {
      const int32_t n = VSearchRelative(query.get(), groups.data(), m);
      if (n < 0 || n > VELTRA_MAX_GROUPS) veltra::fuzz::Fail("VSearchRelative count out of range");
    }
  }
  int32_t positions[VELTRA_TREE_POSITIONS];
  for (int32_t tree = 0; tree <= VELTRA_TREE_COUNT; ++tree) {
    int32_t depth = 0;
    VLocateNode(tree, &depth, positions, query.get());
  }
  return 0;
}
