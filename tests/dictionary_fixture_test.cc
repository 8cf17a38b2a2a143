// dictionary_fixture_test.cc: the test dictionary builder writes images the library loads.
#include <gtest/gtest.h>

#include <cstring>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra::test {
namespace {

TEST(DictionaryFixture, WritesAnImageThatLoadsInDictionaryOrder) {
  TempDir dir;
  Dictionary d;
  d.Add({.wc = "工人", .we = "worker", .def = "human|人,#occupation|职位"})
      .Add({.wc = "人", .we = "person", .def = "human|人"})
      .Add({.wc = "房间", .we = "room", .def = "room|房间"})
      .Tree(0, {{0, "entity|实体"}, {1, "thing|万物"}})
      .ValuePairs({{"desired|良", "undesired|莠"}});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 3);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  // GBK byte order decides: 房 (B7 BF) < 工 (B9 A4) < 人 (C8 CB).
  EXPECT_STREQ(VGetItem(1, VELTRA_ITEM_WC, buffer), Gbk("房间").c_str());
  EXPECT_STREQ(VGetItem(2, VELTRA_ITEM_WC, buffer), Gbk("工人").c_str());
  EXPECT_STREQ(VGetItem(3, VELTRA_ITEM_DEF, buffer), Gbk("human|人").c_str());
  VPutNewTree(0);
  EXPECT_EQ(VNextTreeNodeDepth(), 0);
  EXPECT_STREQ(VGetNewNode(), Gbk("entity|实体").c_str());
}

// The fixture packs and indexes records with the library's own code, and a commit does the
// same through the exports: both must give the very same image, byte for byte.
TEST(DictionaryFixture, CommitBuildsTheSameImageAsTheFixture) {
  Dictionary d;
  d.Add({.wc = "书", .gc = "N", .we = "book", .ge = "N", .def = "readings|读物"})
      .Add({.wc = "看书",
            .gc = "V",
            .ec = "他在看书",
            .we = "read",
            .ge = "V",
            .def = "read|读,content=readings|读物"})
      .Add({.wc = "工人", .we = "worker", .def = "human|人,#occupation|职位,industrial|工"})
      .Add({.wc = "房间", .we = "room", .def = "{room|房间}"})
      .Add({.wc = "好", .we = "good", .def = "aValue|属性值,attribute|属性,good|好,desired|良"})
      .Tree(2, {{0, "event|事件"}, {1, "act|行动"}, {1, "static|静态"}})
      .HeadPairs({{"buy|买", "sell|卖"}, {"sell|卖", "buy|买"}});
  std::string fixture_image;
  {
    TempDir dir;
    d.Write();
    fixture_image = ReadFile("Veltra.idx");
  }
  TempDir dir;
  d.WithoutEntries().Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 0);  // no records yet
  for (const Entry& e : d.entries()) {
    const std::string unit = UnitText(e);
    ASSERT_EQ(VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_APPEND), 1)
        << Utf8(unit);
  }
  ASSERT_EQ(VCommitUpdatedUnit(), 5);
  EXPECT_TRUE(ReadFile("Veltra.idx") == fixture_image);
}

}  // namespace
}  // namespace veltra::test
