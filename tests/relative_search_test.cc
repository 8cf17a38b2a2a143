// relative_search_test.cc: parts, attributes, materials, agents, tools, places and times.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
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
using test::Utf8;
using test::WordEntry;
using Words = std::vector<std::string>;

// Mixes words that must be found with near misses for the same relation. 钢板 has the "?" item in
// third place instead of second, and 教务 has institution without the "%" that 教研室 carries; neither
// may turn up in a group. The several 打 records differ only in DEF, to test which forms supply a
// head.
Dictionary RelationDictionary() {
  Dictionary d;
  d.Add(WordEntry("车", "car", "LandVehicle|车"))
      .Add(WordEntry("车轮", "wheel", "part|部件,%LandVehicle|车"))
      .Add(WordEntry("车窗", "window", "part|部件,%LandVehicle|车"))
      .Add(WordEntry("车灯", "lamp", "part|部件,%LandVehicle|车"))
      .Add(WordEntry("车门", "door", "part|部件,^%LandVehicle|车"))  // "^" with the mark: no part
      .Add(WordEntry("车速", "speed", "attribute|属性,speed|速度,&LandVehicle|车"))
      .Add(WordEntry("钢", "steel", "metal|金属"))
      .Add(WordEntry("钢材", "steel products", "material|材料,?metal|金属"))
      .Add(WordEntry("钢板", "steel plate", "material|材料,plate|板,?metal|金属"))  // third place
      .Add(WordEntry("教", "teach", "teach|教"))
      .Add(WordEntry("教师", "teacher", "human|人,*teach|教,education|教育"))
      .Add(WordEntry("学校", "school", "organization|组织,*teach|教"))
      .Add(WordEntry("教研室", "teaching section", "part|部件,%institution|机构,*teach|教"))
      .Add(WordEntry("教务", "teaching affairs", "part|部件,institution|机构,*teach|教"))
      .Add(WordEntry("教鞭", "pointer", "tool|用具,*teach|教"))
      .Add(WordEntry("教室", "classroom", "room|房间,@teach|教"))
      .Add(WordEntry("讲堂", "lecture hall", "InstitutePlace|场所,@teach|教"))
      .Add(WordEntry("课时", "class hour", "time|时间,@teach|教"))
      .Add(WordEntry("打", "hit", "beat|打"))
      .Add(WordEntry("打", "hit", "beat|打,#sport|体育"))
      .Add(WordEntry("打", "hit", "buy|买"))
      .Add(WordEntry("打", "hit", "{beat|打}"))
      .Add(WordEntry("打", "hit", "#beat|打"))
      .Add(WordEntry("打", "hit", "agent=beat|打"))
      .Add(WordEntry("打", "hit", "beat|打,(甲)"))
      .Add(WordEntry("球拍", "racket", "tool|用具,*beat|打"))
      // The head item is the first with the head sememe, here the unmarked one with a role.
      .Add(WordEntry("棍棒", "club", "tool|用具,agent=beat|打,*beat|打"))
      .Add(WordEntry("钱包", "wallet", "tool|用具,*buy|买"));
  return d;
}

class RelativeSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files must be written before VInitial, which loads them.
    RelationDictionary().Write();
    ASSERT_GT(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
  }
  int Search(const std::string& word, int32_t mode) {
    return VSearchRelative(Gbk(word).c_str(), groups_.data(), mode);
  }

  test::TempDir dir_;
  // The caller owns the group array and the search fills it from the front, so it must have room
  // for every group a query can give; the queries here give two at most.
  std::vector<HitGroup> groups_ = std::vector<HitGroup>(40);
};

TEST_F(RelativeSearchTest, EachRelationSelectsItsKeyAndMark) {
  // Words within a group come in Chinese order, not record-adding order: 车轮 was added before 车窗
  // but follows it. 教师, 学校 and 教研室 are agents, while 教鞭 has the same "*teach|教" and is a tool, so
  // the first item, or the "%institution|机构" one, decides between the two relations.
  const struct {
    const char* word;
    int32_t mode;
    Words group;
  } cases[] = {
      {"车", VELTRA_REL_PARTS, {"车窗", "车灯", "车轮"}},
      {"车", VELTRA_REL_ATTRIBUTES, {"车速"}},
      {"钢", VELTRA_REL_MATERIALS, {"钢材"}},
      {"教", VELTRA_REL_AGENTS, {"教师", "教研室", "学校"}},
      {"教", VELTRA_REL_TOOLS, {"教鞭"}},
      {"教", VELTRA_REL_PLACES, {"讲堂", "教室"}},
      {"教", VELTRA_REL_TIMES, {"课时"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " " << std::hex << c.mode);
    // An assertion that stops the test, because groups_[0] holds no result unless a group was
    // found.
    ASSERT_EQ(Search(c.word, c.mode), 1);
    EXPECT_EQ(ItemText(groups_[0].source, VELTRA_ITEM_WC), c.word);
    EXPECT_EQ(GroupWords(groups_[0]), c.group);
  }
}

TEST_F(RelativeSearchTest, AHeadWithoutMatchesGivesNoGroup) {
  // Zero covers two situations: 钢 and 车 have a head that no record answers in that relation, and 马
  // is not in the dictionary at all.
  EXPECT_EQ(Search("钢", VELTRA_REL_PARTS), 0);
  EXPECT_EQ(Search("车", VELTRA_REL_TIMES), 0);
  EXPECT_EQ(Search("马", VELTRA_REL_PARTS), 0);
}

TEST_F(RelativeSearchTest, EnglishWordOrdersGroupsByEnglishWord) {
  ASSERT_EQ(Search("car", VELTRA_REL_PARTS | VELTRA_ENGLISH), 1);
  // Chinese order would put window first, as 车窗 leads 车灯 and 车轮. With VELTRA_ENGLISH the sort key
  // is the English word, so lamp leads.
  EXPECT_EQ(GroupWords(groups_[0], VELTRA_ITEM_WE), (Words{"lamp", "wheel", "window"}));
}

TEST_F(RelativeSearchTest, ModesWithoutARelationGiveNothing) {
  // 车 has parts and attributes, so a zero here comes from the mode and not from a lack of matches.
  for (int32_t mode : {VELTRA_REL_NONE, 0x3009, 0x3000, 0x2001, VELTRA_REL_NONE | VELTRA_ENGLISH}) {
    EXPECT_EQ(Search("车", mode), 0) << std::hex << mode;
  }
}

TEST_F(RelativeSearchTest, RepeatedHeadsOfOneWordGiveOneGroup) {
  // The plain hits of 打 run beat, beat, buy; the forms with a symbol, a role or braces give
  // no head. Two heads, two groups, each from the first hit of its head.
  ASSERT_EQ(Search("打", VELTRA_REL_TOOLS), 2);
  // The plain "beat|打" record is the source, not the one with "#sport|体育" that shares its head. 棍棒
  // stays out of the group although its last item is "*beat|打".
  EXPECT_EQ(groups_[0].source, IdOf("打", "beat|打"));
  EXPECT_EQ(GroupWords(groups_[0]), Words{"球拍"});
  EXPECT_EQ(groups_[1].source, IdOf("打", "buy|买"));
  EXPECT_EQ(GroupWords(groups_[1]), Words{"钱包"});
}

TEST_F(RelativeSearchTest, MarkedRecordsNeverReachAGroup) {
  // The mark is set after loading, so the filtering has to happen while searching. The group keeps
  // its other two words.
  test::MarkDeleted(IdOf("车轮", "part|部件,%LandVehicle|车"));
  ASSERT_EQ(Search("车", VELTRA_REL_PARTS), 1);
  EXPECT_EQ(GroupWords(groups_[0]), (Words{"车窗", "车灯"}));
}

TEST_F(RelativeSearchTest, HeadsComeFromPlainFirstItemsAndRepeatOnlyAfterAnother) {
  const int32_t a1 = IdOf("打", "beat|打"), a2 = IdOf("打", "beat|打,#sport|体育"),
                b = IdOf("打", "buy|买"), braces = IdOf("打", "{beat|打}"),
                symbol = IdOf("打", "#beat|打"), role = IdOf("打", "agent=beat|打"),
                extra = IdOf("打", "beat|打,(甲)");
  // CollectHeads is called directly with handmade hit lists, because a real search would fix the
  // order of the hits and hide what happens when heads alternate.
  KnowledgeBase& kb = Engine();
  const uint16_t beat = static_cast<uint16_t>(kb.FindSememe(Gbk("beat|打").c_str()));
  const uint16_t buy = static_cast<uint16_t>(kb.FindSememe(Gbk("buy|买").c_str()));
  // A head is dropped only when it equals the last one collected. So beat, buy, beat gives three
  // heads and beat, beat, buy gives two. A hit that supplies no head does not reset the
  // comparison: beat, braces, beat still gives one. Each source is the first hit of its run.
  const struct {
    std::vector<int32_t> hits;
    std::vector<uint16_t> heads;
    std::vector<int32_t> sources;
  } cases[] = {
      {{a1, b, a2}, {beat, buy, beat}, {a1, b, a2}},
      {{a1, a2, b}, {beat, buy}, {a1, b}},
      {{braces, symbol, role}, {}, {}},
      {{a1, braces, a2}, {beat}, {a1}},
      {{extra, b}, {beat, buy}, {extra, b}},  // extra text is no obstacle
  };
  auto hits = std::make_unique<HitList>();
  for (const auto& c : cases) {
    hits->count = static_cast<int32_t>(c.hits.size());
    std::copy(c.hits.begin(), c.hits.end(), hits->ids);
    uint16_t heads[kMaxHeads];
    int32_t sources[kMaxHeads];
    const int n = kb.CollectHeads(*hits, heads, sources);
    EXPECT_EQ(std::vector<uint16_t>(heads, heads + n), c.heads);
    EXPECT_EQ(std::vector<int32_t>(sources, sources + n), c.sources);
  }
  // Heads beyond the 31st are left out.
  hits->count = 40;
  // Alternating the two records makes each head differ from the one before, so nothing collapses
  // and 40 candidates meet the limit.
  for (int i = 0; i < 40; ++i) hits->ids[i] = i % 2 == 0 ? a1 : b;
  uint16_t heads[kMaxHeads];
  int32_t sources[kMaxHeads];
  EXPECT_EQ(kb.CollectHeads(*hits, heads, sources), kMaxHeads);
  // Index 30 is the last head kept. Even positions hold a1, so it must be beat, which shows that
  // the first heads are kept and the later ones cut.
  EXPECT_EQ(heads[30], beat);
}

// A name table that lost one key sememe loads (VInitial says 0), and the searches resting on
// it find nothing; the other relations work, and none takes sememe 0 for its key.
TEST(RelativeSearchWithoutAKey, AMissingKeyFindsNothingAndTheOthersStayTheirOwn) {
  test::TempDir dir;
  Dictionary d;
  // 甲 is the trap: its first sememe has index 0, so a search that took 0 for a key would accept it
  // as a tool because of its "*teach|教".
  d.Add(WordEntry("教", "teach", "teach|教"))
      .Add(WordEntry("教鞭", "pointer", "tool|用具,*teach|教"))
      .Add(WordEntry("甲", "first", "AAA|甲,*teach|教"))  // AAA sorts first: sememe 0
      .Add(WordEntry("好", "good", "aValue|属性值,goodness|好坏,good|好,desired|良"))
      .Add(WordEntry("坏", "bad", "aValue|属性值,goodness|好坏,bad|坏,undesired|莠"))
      .ValuePairs({{"good|好", "bad|坏"}});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 5);
  std::vector<HitGroup> groups(8);
  // The opposite search works with the full name table first, so the zero after the change can
  // only come from the lost key.
  ASSERT_EQ(VSearchDEF(Gbk("好").c_str(), groups.data(), VELTRA_DEF_OPPOSITE_VALUE), 1);
  EXPECT_EQ(GroupWords(groups[0]), Words{"坏"});

  // "aValue|属性值" gives way to a name that sorts in its place, so every index stays.
  std::string names = test::ReadFile("VeltraCDR.idx");
  const std::string key = Gbk("aValue|属性值\r\n");
  // If the key were not in the file, find would return npos and replace would throw, so the test
  // cannot go on with an unchanged table.
  names.replace(names.find(key), key.size(), "aValuf|x\r\n");
  test::WriteFile("VeltraCDR.idx", names);
  testing::internal::CaptureStdout();
  // The return value alone does not tell whether the dictionary is usable: it is 0 here, a message
  // is printed, and yet the engine counts as loaded and goes on serving searches.
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\n") + kMsgNameNotFound);
  ASSERT_TRUE(Engine().Loaded());
  // 好 and its value pair are still in the dictionary; the search gives nothing because the
  // "aValue|属性值" key it rests on has no index.
  EXPECT_EQ(VSearchDEF(Gbk("好").c_str(), groups.data(), VELTRA_DEF_OPPOSITE_VALUE), 0);
  ASSERT_EQ(VSearchRelative(Gbk("教").c_str(), groups.data(), VELTRA_REL_TOOLS), 1);
  EXPECT_EQ(GroupWords(groups[0]), Words{"教鞭"});
}

}  // namespace
}  // namespace veltra
