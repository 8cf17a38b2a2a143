// dictionary_fixture_test.cc: the test dictionary builder writes images the library loads.
#include "support/dictionary.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace veltra::test
