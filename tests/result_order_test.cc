// result_order_test.cc: the space-padded rows, the orderings of hit lists and hit groups, the
// one-record-per-entry collapse and the DEF filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/knowledge_base.h"
#include "search/row_table.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Dictionary;
using test::Entry;
using test::Gbk;
using test::TempDir;
using Ids = std::vector<int32_t>;

// A row of 9 bytes holds two of text, six digits and the terminator. The number is cut to its last
// six digits, so 1234567 reads back as 234567.
TEST(RowTable, RowsAreSpaceFilledSlicesOfOneBlock) {
  RowTable t = MakeRowTable(9, 3);
  ASSERT_NE(t.rows, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.rows[i], t.block + 9 * i);
  EXPECT_EQ(std::string(t.block, 27), std::string(27, ' '));
  PutRowText(t.rows[1], 0, "ab", 2);
  PutRowNo(t.rows[1], 2, 1234567);
  // The row was filled with spaces, so the comparison can succeed only because PutRowNo also
  // writes the terminator after the digits.
  EXPECT_STREQ(t.rows[1], "ab234567");
  EXPECT_EQ(RowNo(t.rows[1], 2), 234567);
  // Freeing clears both pointers in the handle, which is what makes the second call below
  // harmless.
  FreeRowTable(&t);
  EXPECT_EQ(t.rows, nullptr);
  EXPECT_EQ(t.block, nullptr);
  FreeRowTable(&t);  // empty handles are skipped
}

// Rows of a two-column key (widths 4 and 3) from (first, second, NO).
std::vector<std::string> SortedRows(
    const std::vector<std::tuple<std::string, std::string, int>>& in) {
  // Columns start at 0, 4 and 7; the last 7 bytes are the six digits and the terminator.
  RowTable t = MakeRowTable(4 + 3 + 7, static_cast<int32_t>(in.size()));
  for (size_t i = 0; i < in.size(); ++i) {
    const auto& [first, second, no] = in[i];
    // PutRowText writes no terminator, so the spaces after a short value stay and pad it to the
    // column's width.
    PutRowText(t.rows[i], 0, first.data(), static_cast<int32_t>(first.size()));
    PutRowText(t.rows[i], 4, second.data(), static_cast<int32_t>(second.size()));
    PutRowNo(t.rows[i], 7, no);
  }
  SortRows(t.rows, static_cast<int32_t>(in.size()));
  std::vector<std::string> out;
  // The text is copied out before the block is freed, since the rows point into it.
  for (size_t i = 0; i < in.size(); ++i) out.push_back(t.rows[i]);
  FreeRowTable(&t);
  return out;
}

TEST(RowTable, RowsSortByPaddedFieldsAsUnsignedBytesThenByNo) {
  const std::string ka = Gbk("卡");  // BF A8: above every ASCII byte
  // "I" is padded with spaces (20), so it comes before "I!" (21) and "IC" (43). The two "I" rows
  // tie on the first column and the second decides, a before z, although their NOs run the other
  // way.
  EXPECT_EQ(
      SortedRows({{ka, "b", 1}, {"IC", "b", 2}, {"I", "z", 3}, {"I!", "a", 4}, {"I", "a", 5}}),
      (std::vector<std::string>{"I   a  000005", "I   z  000003", "I!  a  000004", "IC  b  000002",
                                ka + "  b  000001"}));
  // Padding, not the end of the text, decides: "I" + space-padding sorts after "I\x1f".
  EXPECT_EQ(SortedRows({{"I", "", 1}, {"I\x1f", "", 2}}),
            (std::vector<std::string>{"I\x1f     000002", "I      000001"}));
  // Read as signed char, B0 would be negative and come before "a". SortRows must compare unsigned
  // bytes, and it moves the row pointers, not the text.
  char ascii[] = "a", chinese[] = "\xb0\xa1";
  char* rows[] = {chinese, ascii};
  SortRows(rows, 2);
  EXPECT_EQ(rows[0], ascii);
}

// A dictionary of 卡 words whose record ids the tests name.
class Orderings : public testing::Test {
 protected:
  void SetUp() override {
    Dictionary d;
    for (const Entry& e : entries_) d.Add(e);
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), static_cast<int32_t>(entries_.size()));
    // The tests name records by literal id, and the ids follow the dictionary's sort order, not
    // the order of adding. A change in entries_ that moves a record should stop here and not show
    // up as a puzzling result later.
    for (size_t i = 0; i < entries_.size(); ++i) {
      char we[VELTRA_ITEM_BUFFER_SIZE];
      ASSERT_STREQ(VGetItem(static_cast<uint32_t>(i + 1), VELTRA_ITEM_WE, we),
                   entries_[i].we.c_str())
          << "record " << i + 1 << " is not where the test expects it";
    }
  }

  static std::unique_ptr<HitList> List(const Ids& ids) {
    // make_unique value-initialises the list, so record_area starts out null, which the Chinese
    // ordering test relies on.
    auto hits = std::make_unique<HitList>();
    hits->count = static_cast<int32_t>(ids.size());
    std::copy(ids.begin(), ids.end(), hits->ids);
    return hits;
  }
  static Ids IdsOf(const HitList& hits) { return Ids(hits.ids, hits.ids + hits.count); }

  static Ids Search(const char* query, int32_t mode) {
    auto hits = std::make_unique<HitList>();
    VSearchWord(Gbk(query).c_str(), hits.get(), mode);
    return IdsOf(*hits);
  }

  TempDir dir_;
  // In record order (W_C, DEF text, W_E), so that record i + 1 is entries_[i]. GBK bytes:
  // 卡 BFA8, 车 B3B5, 片 C6AC.
  const std::vector<Entry> entries_ = {
      {.wc = "IC卡", .we = "IC card", .def = "tool|用具"},              // 1
      {.wc = "卡", .gc = "N", .we = "card", .def = "tool|用具"},        // 2
      {.wc = "卡", .gc = "V", .we = "jam", .def = "tool|用具"},         // 3
      {.wc = "卡", .we = "card", .def = "tool|用具,#occupation|职位"},  // 4
      {.wc = "卡车", .we = "truck", .def = "tool|用具"},                // 5
      {.wc = "卡片", .we = "card", .def = "human|人"},                  // 6
      {.wc = "卡片", .we = "card", .def = "tool|用具"},                 // 7
  };
};

TEST_F(Orderings, ChineseListKeepsTheSmallestNoPerWordAndDefText) {
  // 2 and 3 share W_C and DEF; 4 has another DEF; ASCII IC卡 first; 卡 before 卡车 (padding).
  EXPECT_EQ(Search("卡", VELTRA_MODE_CHINESE_CONTAINS), (Ids{1, 2, 4, 5, 6, 7}));
  // 2 and 3 share word and DEF and leave 2. The two 卡片 records differ in DEF, so both stay, human
  // before tool.
  auto hits = List({7, 5, 3, 2, 6});
  Engine().OrderHitListByChinese(hits.get());
  EXPECT_EQ(IdsOf(*hits), (Ids{2, 5, 6, 7}));
  EXPECT_EQ(hits->record_area, nullptr);  // the ordering leaves the pointer alone
  // The smallest NO is chosen among the hits in the list, not in the dictionary: 3 survives here
  // because 2 is not in the list.
  auto one = List({3});
  Engine().OrderHitListByChinese(one.get());
  EXPECT_EQ(IdsOf(*one), (Ids{3}));
}

TEST_F(Orderings, EnglishListOrdersByWordThenDefText) {
  // Records 2 and 7 share "card" and "tool|用具", so 7 is dropped, although their Chinese words
  // differ.
  auto hits = List({7, 6, 5, 4, 3, 2, 1});
  Engine().OrderHitListByEnglish(hits.get());
  // IC card; card with DEFs human, tool (2 and 5 collapse into 2), tool+occupation; jam; truck.
  EXPECT_EQ(IdsOf(*hits), (Ids{1, 6, 2, 4, 3, 5}));
  EXPECT_EQ(Search("card", VELTRA_MODE_ENGLISH_EXACT), (Ids{6, 2, 4}));
}

TEST_F(Orderings, GroupsKeepTheSmallestNoPerWordWhateverTheDefs) {
  HitGroup group{};
  group.source = 42;
  // Only the word is the key for groups. By Chinese, 2, 3 and 4 are all 卡 and leave 2. By English,
  // 2, 4 and 6 are all "card" and leave 2, while 3 stays as "jam".
  const Ids in = {6, 4, 3, 2, 5, 1};
  group.count = static_cast<int32_t>(in.size());
  std::copy(in.begin(), in.end(), group.ids);
  Engine().OrderHitGroupByChinese(&group);
  EXPECT_EQ(Ids(group.ids, group.ids + group.count), (Ids{1, 2, 5, 6}));
  EXPECT_EQ(group.source, 42);

  // The first ordering shortened the group in place, so count and ids have to be filled again.
  group.count = static_cast<int32_t>(in.size());
  std::copy(in.begin(), in.end(), group.ids);
  Engine().OrderHitGroupByEnglish(&group);
  EXPECT_EQ(Ids(group.ids, group.ids + group.count), (Ids{1, 2, 3, 5}));
}

TEST_F(Orderings, SememeHitsKeepOnePerDefTextInDefOrder) {
  // The word plays no part: 7, 2 and 1 share one DEF and leave 1. The result runs human (6), tool
  // (1), tool with occupation (4), and the return value is the new count.
  auto hits = List({7, 2, 6, 4, 1});
  EXPECT_EQ(Engine().OrderSememeHits(hits.get()), 3);
  EXPECT_EQ(IdsOf(*hits), (Ids{6, 1, 4}));
  auto empty = List({});
  EXPECT_EQ(Engine().OrderSememeHits(empty.get()), 0);
  EXPECT_EQ(empty->count, 0);
}

TEST_F(Orderings, SelectByDefKeepsListOrder) {
  auto hits = List({7, 4, 2, 6, 1});
  // Room for one id per hit, as every hit in the list might match.
  int32_t out[5];
  // The whole DEF text must match: 4 has the same beginning but goes on, so it is left out. A
  // query with a trailing comma likewise matches nothing.
  const int32_t n = Engine().SelectByDEF(hits.get(), Gbk("tool|用具").c_str(), out);
  EXPECT_EQ(Ids(out, out + n), (Ids{7, 2, 1}));
  EXPECT_EQ(Engine().SelectByDEF(hits.get(), Gbk("tool|用具,").c_str(), out), 0);
}

TEST_F(Orderings, MarkedRecordsAreDropped) {
  const std::string unit = test::UnitText(entries_[1], 2);
  ASSERT_TRUE(VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_DELETE));
  // With 2 marked, 3 is the entry of 卡 with the tool DEF.
  auto hits = List({3, 2, 1});
  Engine().OrderHitListByChinese(hits.get());
  EXPECT_EQ(IdsOf(*hits), (Ids{1, 3}));
  auto sememe = List({2, 5});
  EXPECT_EQ(Engine().OrderSememeHits(sememe.get()), 1);
  EXPECT_EQ(IdsOf(*sememe), (Ids{5}));
  auto only_marked = List({2});
  Engine().OrderHitListByEnglish(only_marked.get());
  EXPECT_EQ(only_marked->count, 0);
  int32_t out[3];
  // Works on the list the ordering above has already reduced to 1 and 3, both with this DEF.
  EXPECT_EQ(Engine().SelectByDEF(hits.get(), Gbk("tool|用具").c_str(), out), 2);
  auto with_marked = List({2, 3});
  EXPECT_EQ(Engine().SelectByDEF(with_marked.get(), Gbk("tool|用具").c_str(), out), 1);
  EXPECT_EQ(out[0], 3);
}

TEST(TrailingSpaces, ValuesThatDifferOnlyByTrailingSpacesAreOneKey) {
  TempDir dir;
  Dictionary d;
  d.Add({.wc = "卡", .we = "card ", .def = "tool|用具"})
      .Add({.wc = "卡", .we = "card", .def = "tool|用具"});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 2);
  char we[VELTRA_ITEM_BUFFER_SIZE];
  // The stored value keeps its trailing space and makes a record of its own; the two become equal
  // only in the sort key, where "card" is padded with the same spaces.
  ASSERT_STREQ(VGetItem(2, VELTRA_ITEM_WE, we), "card ");
  HitList hits{};
  hits.count = 2;
  // The larger id goes first, so keeping 1 shows that the smaller NO wins and not the earlier
  // place in the list.
  hits.ids[0] = 2;
  hits.ids[1] = 1;
  Engine().OrderHitListByEnglish(&hits);
  ASSERT_EQ(hits.count, 1);
  EXPECT_EQ(hits.ids[0], 1);
}

}  // namespace
}  // namespace veltra
