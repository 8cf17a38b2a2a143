// fuzz_index_image.cc: fuzzes the reader and checker of Veltra.idx, then reads what loads.
//
// The input is the whole index file; the name table is the fixture's, written once. An image
// that loads is read back through records, a search, the counts and every tree; one that is
// refused must leave the image loaded before in place.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/knowledge_base.h"
#include "fuzz_fixture.h"
#include "veltra.h"

namespace {

void WriteIndexFile(const uint8_t* data, size_t size) {
  FILE* file = std::fopen("Veltra.idx", "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    veltra::fuzz::Fail("cannot write Veltra.idx");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veltra::fuzz::EnterFixtureDir(argc, argv);
  veltra::fuzz::WriteFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteIndexFile(data, size);
  const veltra::Image* before = veltra::Engine().image();
  const int32_t count = VInitial(nullptr, VELTRA_LOAD_ALL);
  // A file that is refused leaves the image loaded before, if any, in place.
  const veltra::Image* after = veltra::Engine().image();
  if (count > 0 && after == before)
    veltra::fuzz::Fail("a load that counted records kept the image");
  if (after == nullptr && before != nullptr)
    veltra::fuzz::Fail("a refused load unloaded the image");
  if (count <= 0) return 0;
  for (int32_t id = 0; id <= count && id <= 5; ++id) {
    veltra::fuzz::ReadWithEverySelector(static_cast<uint32_t>(id));
  }
  veltra::fuzz::ReadWithEverySelector(static_cast<uint32_t>(count) + 1);
  static HitList hits;
  VSearchWord("\xc8\xcb", &hits, VELTRA_MODE_CHINESE_CONTAINS);  // 人
  VSearchWord("book", &hits, VELTRA_MODE_ENGLISH_WORD);
  VSearchWord("human|\xc8\xcb", &hits, VELTRA_MODE_SEMEME);
  for (uint16_t code = VELTRA_STAT_WC; code <= VELTRA_STAT_WE_DEF; ++code) VStatItemCount(code);
  veltra::fuzz::WalkEveryTree();
  return 0;
}
