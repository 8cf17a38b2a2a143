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
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Dictionary;
using test::Gbk;
using test::Utf8;

// The field (a VGetItem selector) of record id, in UTF-8.
std::string Item(int32_t id, uint8_t selector) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const char* text = VGetItem(static_cast<uint32_t>(id), selector, buffer);
  return text == nullptr ? "<null>" : Utf8(text);
}

// The W_C (or W_E) of a group's ids, in group order.
std::vector<std::string> Words(const HitGroup& group, uint8_t selector = VELTRA_ITEM_WC) {
  std::vector<std::string> words;
  for (int i = 0; i < group.count; ++i) words.push_back(Item(group.ids[i], selector));
  return words;
}

// The id of the record with this W_C and DEF text.
int32_t IdOf(const std::string& wc, const std::string& def) {
  for (int32_t id = 1; id <= Engine().GetRecordCount(); ++id) {
    if (Item(id, VELTRA_ITEM_WC) == wc && Item(id, VELTRA_ITEM_DEF) == def) return id;
  }
  ADD_FAILURE() << "no record " << wc << " " << def;
  return 0;
}

test::Entry E(const std::string& wc, const std::string& we, const std::string& def) {
  test::Entry e;
  e.wc = wc;
  e.we = we;
  e.def = def;
  return e;
}

void MarkDeleted(int32_t id) {
  KnowledgeBase& kb = Engine();
  StoreLe32(kb.RecordArea + kb.RecordOffsets[id] + 1, kNoDeleted);
}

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
  d.Add(E("人", "person", "human|人"))
      .Add(E("人类", "person", "human|人"))
      .Add(E("人士", "personage", "human|人"))  // another English word
      .Add(E("男人", "person", "human|人,male|男"))
      .Add(E("好人", "person", "{human|人}"))
      .Add(E("人们", "person", "#human|人"))
      .Add(E("工人", "worker", "human|人,#occupation|职位"))
      .Add(E("雇员", "worker", "human|人,#occupation|职位"))
      .Add(E("职工", "worker", "#occupation|职位,human|人"))
      .Add(E("车", "vehicle", "LandVehicle|车,tool|用具"))
      .Add(E("车辆", "vehicle", "tool|用具,LandVehicle|车"))
      .Add(E("人人", "everyone", "human|人,human|人"))
      .Add(E("大家", "everyone", "human|人,human|人"));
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
    EXPECT_EQ(Item(groups_[0].source, VELTRA_ITEM_WC), c.word);
    EXPECT_EQ(Words(groups_[0]), c.group);
  }
}

TEST_F(DefSearchTest, SameDefinitionForAnEnglishWordKeepsTheSameChineseWord) {
  Load(SameDefinitionDictionary());
  // Hits of "person": four DEF texts, in DEF text order; 人 and 人类 collapse into 人.
  ASSERT_EQ(Search("person", VELTRA_DEF_SAME | VELTRA_ENGLISH), 4);
  EXPECT_EQ(Item(groups_[0].source, VELTRA_ITEM_DEF), "#human|人");
  EXPECT_EQ(Item(groups_[1].source, VELTRA_ITEM_DEF), "human|人");
  EXPECT_EQ(Words(groups_[1]), std::vector<std::string>{"人"});
  EXPECT_EQ(Words(groups_[1], VELTRA_ITEM_WE), std::vector<std::string>{"person"});
  EXPECT_EQ(Item(groups_[2].source, VELTRA_ITEM_DEF), "human|人,male|男");
  EXPECT_EQ(Words(groups_[2]), std::vector<std::string>{"男人"});
  EXPECT_EQ(Item(groups_[3].source, VELTRA_ITEM_DEF), "{human|人}");
}

TEST_F(DefSearchTest, SameDefinitionWithExtraTextKeepsTheHitsOwnWord) {
  Dictionary d;
  d.Add(E("书", "book", "readings|读物,(甲)"))
      .Add(E("书", "book", "readings|读物,(乙)"))
      .Add(E("书本", "book", "readings|读物,(甲)"))
      .Add(E("书籍", "book", "readings|读物"));
  Load(d);
  ASSERT_EQ(Search("书", VELTRA_DEF_SAME), 2);
  EXPECT_EQ(Item(groups_[0].source, VELTRA_ITEM_DEF), "readings|读物,(甲)");
  EXPECT_EQ(Words(groups_[0]), (std::vector<std::string>{"书", "书本"}));
  EXPECT_EQ(Item(groups_[0].ids[0], VELTRA_ITEM_DEF), "readings|读物,(甲)");
  // The 书 with the other extra text is dropped before the group is collapsed by word, so the
  // hit's own record stands for 书.
  EXPECT_EQ(Item(groups_[1].source, VELTRA_ITEM_DEF), "readings|读物,(乙)");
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
  EXPECT_EQ(Words(groups_[0]), std::vector<std::string>{"人"});
  MarkDeleted(vehicle);
  ASSERT_EQ(Search("车", VELTRA_DEF_SAME), 1);
  EXPECT_EQ(Words(groups_[0]), std::vector<std::string>{"车"});
}

TEST_F(DefSearchTest, AGroupHoldsAtMost255Records) {
  Dictionary d;
  for (int i = 0; i < 300; ++i) {
    d.Add(E("人" + std::to_string(1000 + i), "person", "human|人"));
  }
  Load(d);
  ASSERT_EQ(Search("人1000", VELTRA_DEF_SAME), 1);
  ASSERT_EQ(groups_[0].count, VELTRA_GROUP_IDS);
  EXPECT_EQ(Item(groups_[0].ids[0], VELTRA_ITEM_WC), "人1000");
  EXPECT_EQ(Item(groups_[0].ids[254], VELTRA_ITEM_WC), "人1254");
}

Dictionary ColourDictionary() {
  Dictionary d;
  d.Add(E("红", "red", "aValue|属性值,color|颜色,red|红,desired|良"))
      .Add(E("红", "red", "Flag|旗,red|红"))  // no attribute value: no group
      .Add(E("绿", "green", "aValue|属性值,color|颜色,green|绿,undesired|莠"))
      .Add(E("绿色", "green", "aValue|属性值,color|颜色,green|绿"))
      .Add(E("碧绿", "emerald", "aValue|属性值,color|颜色,green|绿,desired|良"))
      .Add(E("蓝", "blue", "aValue|属性值,color|颜色,blue|蓝"))
      .Add(E("深蓝", "navy", "aValue|属性值,color|颜色,blue|蓝,undesired|莠"))
      .Add(E("高", "high", "aValue|属性值,height|高度,high|高"))
      .Add(E("低", "low", "aValue|属性值,height|高度,low|低"))
      .Add(E("矮", "short", "aValue|属性值,height|高度,low|低,undesired|莠"))
      .ValuePairs({{"red|红", "green|绿"}, {"red|红", "blue|蓝"}, {"high|高", "low|低"}});
  return d;
}

TEST_F(DefSearchTest, OppositeValueSwapsThePolarityForTheFirstCounterpartOnly) {
  Load(ColourDictionary());
  const int32_t hit = IdOf("红", "aValue|属性值,color|颜色,red|红,desired|良");
  // The first hit (Flag|旗 sorts first) yields nothing; the attribute value gives two groups.
  ASSERT_EQ(Search("红", VELTRA_DEF_OPPOSITE_VALUE), 2);
  // (aValue, color, green, undesired), then (aValue, color, green).
  EXPECT_EQ(groups_[0].source, hit);
  EXPECT_EQ(Words(groups_[0]), (std::vector<std::string>{"绿", "绿色"}));
  // The second counterpart keeps the shortened header: (aValue, color, blue) only.
  EXPECT_EQ(groups_[1].source, hit);
  EXPECT_EQ(Words(groups_[1]), std::vector<std::string>{"蓝"});
}

TEST_F(DefSearchTest, OppositeValueOfThreeItemsMatchesAllThree) {
  Load(ColourDictionary());
  ASSERT_EQ(Search("高", VELTRA_DEF_OPPOSITE_VALUE), 1);
  EXPECT_EQ(Words(groups_[0]), std::vector<std::string>{"低"});
  ASSERT_EQ(Search("high", VELTRA_DEF_OPPOSITE_VALUE | VELTRA_ENGLISH), 1);
  EXPECT_EQ(Words(groups_[0], VELTRA_ITEM_WE), std::vector<std::string>{"low"});
  // No counterpart for low: no group.
  EXPECT_EQ(Search("低", VELTRA_DEF_OPPOSITE_VALUE), 0);
}

TEST_F(DefSearchTest, CounterpartHeadsGiveOneGroupPerEntryFromTheFirst) {
  Dictionary d;
  d.Add(E("买", "buy", "buy|买,commercial|商"))
      .Add(E("卖", "sell", "sell|卖,commercial|商"))
      .Add(E("卖出", "sell", "sell|卖,commercial|商"))
      .Add(E("出售", "vend", "vend|售,commercial|商"))
      .Add(E("拍卖", "auction", "auction|拍卖,commercial|商"))
      .Add(E("卖弄", "show off", "sell|卖"))
      // Three counterparts of one key, so a halving search can land on any of them.
      .HeadPairs({{"buy|买", "sell|卖"},
                  {"buy|买", "vend|售"},
                  {"buy|买", "rent|租"},
                  {"buy|买", "auction|拍卖"}});
  Load(d);
  ASSERT_EQ(Search("买", VELTRA_DEF_COUNTERPART_HEAD), 4);
  EXPECT_EQ(Words(groups_[0]), (std::vector<std::string>{"卖", "卖出"}));
  EXPECT_EQ(Words(groups_[1]), std::vector<std::string>{"出售"});
  EXPECT_EQ(groups_[2].count, 0);  // no record for rent: the group still counts
  EXPECT_EQ(Words(groups_[3]), std::vector<std::string>{"拍卖"});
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
        FindPairIndex(UInt16Array(bytes.data()), static_cast<uint16_t>(c.keys.size()), c.sememe);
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
