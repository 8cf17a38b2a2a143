// def_search_test.cc: same-definition, opposite-value and counterpart-head groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "search/def_match.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/lookups.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Dictionary;
using test::Gbk;
using test::GroupWords;
using test::IdOf;
using test::ItemText;
using test::MarkDeleted;
using test::Utf8;
using test::WordEntry;

class DefSearchTest : public ::testing::Test {
 protected:
  void Load(const Dictionary& d) {
    d.Write();
    ASSERT_GT(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
  }
  int Search(const std::string& word, int32_t mode) {
    return VSearchDEF(Gbk(word).c_str(), groups_.data(), mode);
  }

  test::TempDir dir_;
  std::vector<HitGroup> groups_ = std::vector<HitGroup>(64);
};

Dictionary SameDefinitionDictionary() {
  Dictionary d;
  d.Add(WordEntry("人", "person", "human|人"))
      .Add(WordEntry("人类", "person", "human|人"))
      .Add(WordEntry("人士", "personage", "human|人"))  // another English word
      .Add(WordEntry("男人", "person", "human|人,male|男"))
      .Add(WordEntry("好人", "person", "{human|人}"))
      .Add(WordEntry("人们", "person", "#human|人"))
      .Add(WordEntry("工人", "worker", "human|人,#occupation|职位"))
      .Add(WordEntry("雇员", "worker", "human|人,#occupation|职位"))
      .Add(WordEntry("职工", "worker", "#occupation|职位,human|人"))
      .Add(WordEntry("车", "vehicle", "LandVehicle|车,tool|用具"))
      .Add(WordEntry("车辆", "vehicle", "tool|用具,LandVehicle|车"))
      .Add(WordEntry("人人", "everyone", "human|人,human|人"))
      .Add(WordEntry("大家", "everyone", "human|人,human|人"));
  return d;
}

TEST_F(DefSearchTest, SameDefinitionMatchesHeaderItemsAndSymbols) {
  Load(SameDefinitionDictionary());
  const struct {
    const char* word;
    std::vector<std::string> group;
  } cases[] = {
      // One bare item: same sememe, no role, no symbol; the other-language word must agree.
      {"人", {"人", "人类"}},
      // The same items in another order match when the symbols agree position by position.
      {"车", {"车", "车辆"}},
      {"工人", {"工人", "雇员"}},
      {"职工", {"职工"}},
      // A symbol on the only item, or the braces form, keeps a DEF to itself.
      {"人们", {"人们"}},
      {"好人", {"好人"}},
      // One pair held twice overshoots the count and matches nothing, not even itself.
      {"人人", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(Search(c.word, VELTRA_DEF_SAME), 1);
    EXPECT_EQ(ItemText(groups_[0].source, VELTRA_ITEM_WC), c.word);
    EXPECT_EQ(GroupWords(groups_[0]), c.group);
  }
}

TEST_F(DefSearchTest, SameDefinitionForAnEnglishWordKeepsTheSameChineseWord) {
  Load(SameDefinitionDictionary());
  // Hits of "person": four DEF texts, in DEF text order; 人 and 人类 collapse into 人.
  ASSERT_EQ(Search("person", VELTRA_DEF_SAME | VELTRA_ENGLISH), 4);
  EXPECT_EQ(ItemText(groups_[0].source, VELTRA_ITEM_DEF), "#human|人");
  EXPECT_EQ(ItemText(groups_[1].source, VELTRA_ITEM_DEF), "human|人");
  EXPECT_EQ(GroupWords(groups_[1]), std::vector<std::string>{"人"});
  EXPECT_EQ(GroupWords(groups_[1], VELTRA_ITEM_WE), std::vector<std::string>{"person"});
  EXPECT_EQ(ItemText(groups_[2].source, VELTRA_ITEM_DEF), "human|人,male|男");
  EXPECT_EQ(GroupWords(groups_[2]), std::vector<std::string>{"男人"});
  EXPECT_EQ(ItemText(groups_[3].source, VELTRA_ITEM_DEF), "{human|人}");
}

TEST_F(DefSearchTest, SameDefinitionWithExtraTextKeepsTheHitsOwnWord) {
  Dictionary d;
  d.Add(WordEntry("书", "book", "readings|读物,(甲)"))
      .Add(WordEntry("书", "book", "readings|读物,(乙)"))
      .Add(WordEntry("书本", "book", "readings|读物,(甲)"))
      .Add(WordEntry("书籍", "book", "readings|读物"));
  Load(d);
  ASSERT_EQ(Search("书", VELTRA_DEF_SAME), 2);
  EXPECT_EQ(ItemText(groups_[0].source, VELTRA_ITEM_DEF), "readings|读物,(甲)");
  EXPECT_EQ(GroupWords(groups_[0]), (std::vector<std::string>{"书", "书本"}));
  EXPECT_EQ(ItemText(groups_[0].ids[0], VELTRA_ITEM_DEF), "readings|读物,(甲)");
  // The 书 with the other extra text is dropped before the group is collapsed by word, so the
  // hit's own record stands for 书.
  EXPECT_EQ(ItemText(groups_[1].source, VELTRA_ITEM_DEF), "readings|读物,(乙)");
  ASSERT_EQ(groups_[1].count, 1);
  EXPECT_EQ(groups_[1].ids[0], groups_[1].source);
}

TEST_F(DefSearchTest, ModesAndWordsWithoutRecords) {
  Load(SameDefinitionDictionary());
  EXPECT_EQ(Search("人", 0x2004), -1);
  EXPECT_EQ(Search("人", 0x2000), -1);
  EXPECT_EQ(Search("马", 0x2004), -1);
  for (int32_t mode : {VELTRA_DEF_SAME, VELTRA_DEF_OPPOSITE_VALUE, VELTRA_DEF_COUNTERPART_HEAD}) {
    EXPECT_EQ(Search("马", mode), 0);
    EXPECT_EQ(Search("horse", mode | VELTRA_ENGLISH), 0);
  }
}

TEST_F(DefSearchTest, MarkedRecordsNeverReachAGroup) {
  Load(SameDefinitionDictionary());
  const int32_t person = IdOf("人类", "human|人"),
                vehicle = IdOf("车辆", "tool|用具,LandVehicle|车");
  MarkDeleted(person);
  ASSERT_EQ(Search("人", VELTRA_DEF_SAME), 1);
  EXPECT_EQ(GroupWords(groups_[0]), std::vector<std::string>{"人"});
  MarkDeleted(vehicle);
  ASSERT_EQ(Search("车", VELTRA_DEF_SAME), 1);
  EXPECT_EQ(GroupWords(groups_[0]), std::vector<std::string>{"车"});
}

TEST_F(DefSearchTest, AGroupHoldsAtMost255Records) {
  Dictionary d;
  for (int i = 0; i < 300; ++i) {
    d.Add(WordEntry("人" + std::to_string(1000 + i), "person", "human|人"));
  }
  Load(d);
  ASSERT_EQ(Search("人1000", VELTRA_DEF_SAME), 1);
  ASSERT_EQ(groups_[0].count, VELTRA_GROUP_IDS);
  EXPECT_EQ(ItemText(groups_[0].ids[0], VELTRA_ITEM_WC), "人1000");
  EXPECT_EQ(ItemText(groups_[0].ids[254], VELTRA_ITEM_WC), "人1254");
}

TEST_F(DefSearchTest, TheLimitFallsOnTheRecordsThatShareTheWord) {
  // 300 records of another English word come first; the hit's own word still has its group.
  Dictionary d;
  for (int i = 0; i < 300; ++i) {
    d.Add(WordEntry("人" + std::to_string(1000 + i), "people", "human|人"));
  }
  d.Add(WordEntry("人9", "person", "human|人")).Add(WordEntry("人8", "person", "human|人"));
  Load(d);
  ASSERT_EQ(Search("人9", VELTRA_DEF_SAME), 1);
  EXPECT_EQ(GroupWords(groups_[0]), (std::vector<std::string>{"人8", "人9"}));
}

Dictionary ColourDictionary() {
  Dictionary d;
  d.Add(WordEntry("红", "red", "aValue|属性值,color|颜色,red|红,desired|良"))
      .Add(WordEntry("红", "red", "Flag|旗,red|红"))  // no attribute value: no group
      .Add(WordEntry("绿", "green", "aValue|属性值,color|颜色,green|绿,undesired|莠"))
      .Add(WordEntry("绿色", "green", "aValue|属性值,color|颜色,green|绿"))
      .Add(WordEntry("碧绿", "emerald", "aValue|属性值,color|颜色,green|绿,desired|良"))
      .Add(WordEntry("蓝", "blue", "aValue|属性值,color|颜色,blue|蓝"))
      .Add(WordEntry("深蓝", "navy", "aValue|属性值,color|颜色,blue|蓝,undesired|莠"))
      .Add(WordEntry("高", "high", "aValue|属性值,height|高度,high|高"))
      .Add(WordEntry("低", "low", "aValue|属性值,height|高度,low|低"))
      .Add(WordEntry("矮", "short", "aValue|属性值,height|高度,low|低,undesired|莠"))
      .Add(WordEntry("短", "brief", "aValue|属性值,height|高度,short|短"))
      .ValuePairs({{"red|红", "green|绿"},
                   {"red|红", "blue|蓝"},
                   {"high|高", "low|低"},
                   {"high|高", "short|短"}});
  return d;
}

TEST_F(DefSearchTest, OppositeValueSwapsThePolarityForTheFirstCounterpartOnly) {
  Load(ColourDictionary());
  const int32_t hit = IdOf("红", "aValue|属性值,color|颜色,red|红,desired|良");
  // The first hit (Flag|旗 sorts first) yields nothing; the attribute value gives two groups.
  ASSERT_EQ(Search("红", VELTRA_DEF_OPPOSITE_VALUE), 2);
  // (aValue, color, green, undesired), then (aValue, color, green).
  EXPECT_EQ(groups_[0].source, hit);
  EXPECT_EQ(GroupWords(groups_[0]), (std::vector<std::string>{"绿", "绿色"}));
  // The second counterpart keeps the shortened header: (aValue, color, blue) only.
  EXPECT_EQ(groups_[1].source, hit);
  EXPECT_EQ(GroupWords(groups_[1]), std::vector<std::string>{"蓝"});
}

TEST_F(DefSearchTest, OppositeValueOfThreeItemsMatchesAllThree) {
  Load(ColourDictionary());
  // Without a polarity to swap, every counterpart matches all three items.
  ASSERT_EQ(Search("高", VELTRA_DEF_OPPOSITE_VALUE), 2);
  EXPECT_EQ(GroupWords(groups_[0]), std::vector<std::string>{"低"});
  EXPECT_EQ(GroupWords(groups_[1]), std::vector<std::string>{"短"});
  ASSERT_EQ(Search("high", VELTRA_DEF_OPPOSITE_VALUE | VELTRA_ENGLISH), 2);
  EXPECT_EQ(GroupWords(groups_[0], VELTRA_ITEM_WE), std::vector<std::string>{"low"});
  EXPECT_EQ(GroupWords(groups_[1], VELTRA_ITEM_WE), std::vector<std::string>{"brief"});
  // No counterpart for low: no group.
  EXPECT_EQ(Search("低", VELTRA_DEF_OPPOSITE_VALUE), 0);
}

TEST_F(DefSearchTest, CounterpartHeadsGiveOneGroupPerEntryFromTheFirst) {
  Dictionary d;
  d.Add(WordEntry("买", "buy", "buy|买,commercial|商"))
      .Add(WordEntry("卖", "sell", "sell|卖,commercial|商"))
      .Add(WordEntry("卖出", "sell", "sell|卖,commercial|商"))
      .Add(WordEntry("出售", "vend", "vend|售,commercial|商"))
      .Add(WordEntry("拍卖", "auction", "auction|拍卖,commercial|商"))
      .Add(WordEntry("卖弄", "show off", "sell|卖"))
      // Three counterparts of one key, so a halving search can land on any of them.
      .HeadPairs({{"buy|买", "sell|卖"},
                  {"buy|买", "vend|售"},
                  {"buy|买", "rent|租"},
                  {"buy|买", "auction|拍卖"}});
  Load(d);
  ASSERT_EQ(Search("买", VELTRA_DEF_COUNTERPART_HEAD), 4);
  EXPECT_EQ(GroupWords(groups_[0]), (std::vector<std::string>{"卖", "卖出"}));
  EXPECT_EQ(GroupWords(groups_[1]), std::vector<std::string>{"出售"});
  EXPECT_EQ(groups_[2].count, 0);  // no record for rent: the group still counts
  EXPECT_EQ(GroupWords(groups_[3]), std::vector<std::string>{"拍卖"});
  for (int g = 0; g < 4; ++g) EXPECT_EQ(groups_[g].source, IdOf("买", "buy|买,commercial|商"));
  EXPECT_EQ(Search("卖", VELTRA_DEF_COUNTERPART_HEAD), 0);  // sell is no key
}

// keys of a pair table, stored little-endian as the index image holds them.
std::vector<uint8_t> Keys(const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> bytes(2 * (keys.size() + 1), 0);
  for (size_t i = 0; i < keys.size(); ++i) StoreLe16(bytes.data() + 2 * i, keys[i]);
  return bytes;
}

TEST(FindPairIndex, HalvesToAnEntryOfTheKey) {
  const struct {
    std::vector<uint16_t> keys;
    uint16_t sememe;
    std::vector<int> allowed;  // empty: not found
  } cases[] = {
      {{}, 0, {}},
      {{7}, 7, {0}},
      {{7}, 6, {}},
      {{7}, 8, {}},
      {{5, 5, 5}, 5, {0, 1, 2}},
      {{5, 5, 5}, 4, {}},
      {{1, 3, 3, 3, 9}, 3, {1, 2, 3}},
      {{1, 3, 3, 3, 9}, 1, {0}},
      {{1, 3, 3, 3, 9}, 9, {4}},
      {{1, 3, 3, 3, 9}, 2, {}},
      {{1, 3, 3, 3, 9}, 10, {}},
      {{2, 4, 6, 8, 10, 12, 14, 16}, 2, {0}},
      {{2, 4, 6, 8, 10, 12, 14, 16}, 16, {7}},
      {{2, 4, 6, 8, 10, 12, 14, 16}, 11, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = Keys(c.keys);
    const uint16_t found =
        FindPairIndex(UInt16View(bytes.data()), static_cast<uint16_t>(c.keys.size()), c.sememe);
    SCOPED_TRACE(testing::Message() << "sememe " << c.sememe << " in " << c.keys.size());
    if (c.allowed.empty()) {
      EXPECT_EQ(found, kNotFound16);
    } else {
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), found), c.allowed.end()) << found;
    }
  }
}

}  // namespace
}  // namespace veltra
