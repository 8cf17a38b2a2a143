// word_search_test.cc: the Chinese, English and sememe searches of VSearchWord, their match
// rules, their limits and the records they leave out.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Dictionary;
using test::Gbk;
using test::TempDir;
using test::Utf8;

constexpr int32_t kUntouched = 77;

// A fresh HitList whose count shows whether a search wrote it.
std::unique_ptr<HitList> NewHits() {
  auto hits = std::make_unique<HitList>();
  hits->count = kUntouched;
  return hits;
}

std::string Field(int32_t id, unsigned char selector) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const char* text = VGetItem(static_cast<uint32_t>(id), selector, buffer);
  return text == nullptr ? "<none>" : Utf8(text);
}

// The W_C (or W_E) of each hit of a search, in result order; the query is UTF-8.
std::vector<std::string> Words(const std::string& query, int32_t mode) {
  auto hits = NewHits();
  const int32_t n = VSearchWord(Gbk(query).c_str(), hits.get(), mode);
  EXPECT_EQ(n, hits->count);
  std::vector<std::string> words;
  const unsigned char selector = (mode & VELTRA_ENGLISH) ? VELTRA_ITEM_WE : VELTRA_ITEM_WC;
  for (int32_t i = 0; i < hits->count; ++i) words.push_back(Field(hits->ids[i], selector));
  return words;
}

using WordsList = std::vector<std::string>;

struct MatchCase {
  const char* query;
  int32_t mode;
  WordsList expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << '"' << c.query << "\" mode 0x" << std::hex << c.mode;
}

class ChineseMatch : public testing::TestWithParam<MatchCase> {};

// 人工 and 人工人 hold both characters of 工人 without (or besides) the word itself.
void WriteChineseWords() {
  Dictionary d;
  for (const char* wc :
       {"人", "人人", "工人", "人工", "工人阶级", "老工人", "工人工人", "人工人"}) {
    d.Add({.wc = wc, .we = "w", .def = "human|人"});
  }
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 8);
}

TEST_P(ChineseMatch, KeepsTheWordsOfTheMode) {
  TempDir dir;
  WriteChineseWords();
  EXPECT_EQ(Words(GetParam().query, GetParam().mode), GetParam().expected);
}

// GBK order: 工 B9A4 < 老 C0CF < 人 C8CB; 工人 sorts before 工人阶级 because its padding space
// is below 阶.
INSTANTIATE_TEST_SUITE_P(
    Modes, ChineseMatch,
    testing::Values(MatchCase{"工人", VELTRA_MODE_CHINESE_PREFIX, {"工人", "工人工人", "工人阶级"}},
                    // The first occurrence must end W_C: 工人工人 does not match, 人工人 does.
                    MatchCase{"工人", VELTRA_MODE_CHINESE_SUFFIX, {"工人", "老工人", "人工人"}},
                    MatchCase{"工人",
                              VELTRA_MODE_CHINESE_CONTAINS,
                              {"工人", "工人工人", "工人阶级", "老工人", "人工人"}},
                    MatchCase{"工人", VELTRA_MODE_CHINESE_EXACT, {"工人"}},
                    // 人人: the record must hold the character twice, side by side.
                    MatchCase{"人人", VELTRA_MODE_CHINESE_CONTAINS, {"人人"}},
                    // A single character: its first occurrence in 人人 ends one character early.
                    MatchCase{"人", VELTRA_MODE_CHINESE_SUFFIX, {"工人", "老工人", "人"}},
                    MatchCase{"人", VELTRA_MODE_CHINESE_EXACT, {"人"}},
                    MatchCase{"阶级工人", VELTRA_MODE_CHINESE_CONTAINS, {}},
                    MatchCase{"马", VELTRA_MODE_CHINESE_CONTAINS, {}},
                    // The empty query occurs in every W_C.
                    MatchCase{
                        "",
                        VELTRA_MODE_CHINESE_CONTAINS,
                        {"工人", "工人工人", "工人阶级", "老工人", "人", "人工", "人工人", "人人"}},
                    MatchCase{"", VELTRA_MODE_CHINESE_EXACT, {}}));

class EnglishMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(EnglishMatch, KeepsTheWordsOfTheMode) {
  TempDir dir;
  Dictionary d;
  for (const char* we : {"take", "take off", "take,out", "taken", "takeover, take",
                         "undertake, take", "Take", "a a", "a", "a b"}) {
    d.Add({.wc = "拿", .we = we, .def = "human|人"});
  }
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 10);
  EXPECT_EQ(Words(GetParam().query, GetParam().mode), GetParam().expected);
}

constexpr int32_t kPrefix = VELTRA_MODE_ENGLISH_PREFIX;
constexpr int32_t kWord = VELTRA_MODE_ENGLISH_WORD;
constexpr int32_t kExact = VELTRA_MODE_ENGLISH_EXACT;

INSTANTIATE_TEST_SUITE_P(
    Modes, EnglishMatch,
    testing::Values(
        // "take off" sorts before "take,out": the space is below the comma.
        MatchCase{"take", kPrefix, {"take", "take off", "take,out"}},
        // The first occurrence decides: followed by "o", or preceded by "r".
        MatchCase{"take", kWord, {"take", "take off", "take,out"}},
        MatchCase{"off", kWord, {"take off"}}, MatchCase{"take", kExact, {"take"}},
        MatchCase{"Take", kExact, {"Take"}}, MatchCase{"Take", kPrefix, {"Take"}},
        MatchCase{"take off", kWord, {"take off"}}, MatchCase{"take off", kPrefix, {"take off"}},
        // Two words of one key are a single-word query.
        MatchCase{"a a", kExact, {"a a"}}, MatchCase{"a", kPrefix, {"a", "a a", "a b"}},
        MatchCase{"b", kWord, {"a b"}}, MatchCase{"", kExact, {}}));

TEST(SearchWord, ModesOutsideTheTableFindNothingAndClearTheCount) {
  TempDir dir;
  WriteChineseWords();
  for (int32_t mode : {0x1102, 0x1105, 0x1100, 0x1000, 0x1005, 0x2001, 0}) {
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk("工人").c_str(), hits.get(), mode), 0) << std::hex << mode;
    EXPECT_EQ(hits->count, 0) << std::hex << mode;
  }
}

TEST(SearchWord, SetsTheRecordAreaPointer) {
  TempDir dir;
  WriteChineseWords();
  for (int32_t mode : {VELTRA_MODE_CHINESE_EXACT, VELTRA_MODE_ENGLISH_EXACT, 0x1102}) {
    auto hits = NewHits();
    VSearchWord(Gbk("工人").c_str(), hits.get(), mode);
    EXPECT_EQ(hits->record_area, Engine().image()->record_area());
  }
}

TEST(SearchWord, QueriesBeyondTheLimitsFindNothing) {
  TempDir dir;
  Dictionary d;
  d.Add({.wc = "工人", .we = std::string(200, 'a'), .def = "human|人"});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 1);
  struct Case {
    std::string query;  // GBK
    int32_t mode;
    int32_t expected;
  };
  std::string many_chars;
  for (int i = 0; i < 256; ++i) many_chars += Gbk("人");
  const Case cases[] = {
      {Gbk("工"), VELTRA_MODE_CHINESE_PREFIX, 1},
      // The bare lead byte of 人 would match the first byte of 人 in W_C.
      {Gbk("工") + "\xC8", VELTRA_MODE_CHINESE_PREFIX, 0},
      {"\xC8", VELTRA_MODE_CHINESE_CONTAINS, 0},
      {many_chars, VELTRA_MODE_CHINESE_CONTAINS, 0},
      {many_chars.substr(2), VELTRA_MODE_CHINESE_CONTAINS, 0},
      // Codes 65534 and 65535 have no run in the character index, alone or among others.
      {"\xFE\xFF", VELTRA_MODE_CHINESE_CONTAINS, 0},
      {"\xFF\xFF", VELTRA_MODE_CHINESE_PREFIX, 0},
      {Gbk("工") + "\xFE\xFF", VELTRA_MODE_CHINESE_PREFIX, 0},
      // English queries up to 255 bytes are read; longer ones, or a lone lead byte, are not.
      {std::string(200, 'a'), VELTRA_MODE_ENGLISH_EXACT, 1},
      {std::string(255, 'a'), VELTRA_MODE_ENGLISH_PREFIX, 0},
      {std::string(256, 'a'), VELTRA_MODE_ENGLISH_WORD, 0},
      {std::string(100, 'a') + "\xC8", VELTRA_MODE_ENGLISH_WORD, 0},
  };
  for (const Case& c : cases) {
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(c.query.c_str(), hits.get(), c.mode), c.expected) << c.query.size();
    EXPECT_EQ(hits->count, c.expected);
  }
}

TEST(CandidateLimit, SingleCharacterRunOf4500IsKeptAnd4501GivesNothing) {
  for (int n : {4500, 4501}) {
    TempDir dir;
    Dictionary d;
    d.Add({.wc = "人", .def = "human|人"});
    for (int i = 1; i < n; ++i) d.Add({.wc = "人" + std::to_string(i), .def = "human|人"});
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), n);
    const int32_t expected = n == 4500 ? 4500 : 0;
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk("人").c_str(), hits.get(), VELTRA_MODE_CHINESE_CONTAINS), expected);
    EXPECT_EQ(hits->count, expected);
    // The exact search starts from the same run.
    EXPECT_EQ(VSearchWord(Gbk("人").c_str(), hits.get(), VELTRA_MODE_CHINESE_EXACT), n == 4500);
    EXPECT_EQ(Engine().FirstRecordOfWord(Gbk("人").c_str()), n == 4500 ? 1 : 0);
    // A word of two characters counts only confirmed candidates.
    EXPECT_EQ(VSearchWord(Gbk("人7").c_str(), hits.get(), VELTRA_MODE_CHINESE_EXACT), 1);
  }
}

TEST(CandidateLimit, LongerQueryGivesUpAtThe4500thConfirmedCandidate) {
  for (int n : {4499, 4500}) {
    TempDir dir;
    Dictionary d;
    for (int i = 0; i < n; ++i) {
      d.Add({.wc = "工人" + std::to_string(i),
             .we = "take off " + std::to_string(i),
             .def = "human|人"});
    }
    // These hold both characters, and both words, but not the query: they are not counted.
    for (int i = 0; i < 5; ++i) {
      d.Add({.wc = "人工" + std::to_string(i), .we = "off take", .def = "human|人"});
    }
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), n + 5);
    const int32_t expected = n == 4499 ? 4499 : 0;
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk("工人").c_str(), hits.get(), VELTRA_MODE_CHINESE_PREFIX), expected);
    EXPECT_EQ(hits->count, expected);
    EXPECT_EQ(VSearchWord("take off", hits.get(), VELTRA_MODE_ENGLISH_PREFIX), expected);
    // The empty query makes every record a candidate.
    EXPECT_EQ(VSearchWord("", hits.get(), VELTRA_MODE_CHINESE_CONTAINS), 0);
    EXPECT_EQ(VSearchWord("", hits.get(), VELTRA_MODE_ENGLISH_PREFIX), 0);
  }
}

TEST(CandidateLimit, SingleWordRunOver4500GivesNothing) {
  for (int n : {4500, 4501}) {
    TempDir dir;
    Dictionary d;
    for (int i = 0; i < n; ++i)
      d.Add({.wc = "拿" + std::to_string(i), .we = "take", .def = "human|人"});
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), n);
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord("take", hits.get(), VELTRA_MODE_ENGLISH_EXACT), n == 4500 ? 1 : 0);
    EXPECT_EQ(hits->count, n == 4500 ? 1 : 0);
  }
}

class SememeSearch : public testing::Test {
 protected:
  void SetUp() override {
    Dictionary d;
    // Ids 1 to 4: fillers; 5 to 7 carry the DEF texts x, y, x.
    for (const char* wc : {"A1", "A2", "A3", "A4"}) d.Add({.wc = wc, .def = "tool|用具"});
    d.Add({.wc = "b", .def = "human|人"})
        .Add({.wc = "c", .def = "human|人,#occupation|职位"})
        .Add({.wc = "d", .def = "human|人"})
        .Add({.wc = "e", .def = "agent=part|部件"})
        .Sememes({"water|水"});
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 8);
  }
  TempDir dir_;
};

TEST_F(SememeSearch, KeepsOneRecordPerDefTextInDefOrder) {
  for (int32_t mode : {VELTRA_MODE_SEMEME, VELTRA_MODE_SEMEME | VELTRA_ENGLISH}) {
    auto hits = NewHits();
    ASSERT_EQ(VSearchWord(Gbk("human|人").c_str(), hits.get(), mode), 2);
    EXPECT_EQ(hits->count, 2);
    EXPECT_EQ(hits->ids[0], 5);
    EXPECT_EQ(hits->ids[1], 6);
    EXPECT_EQ(hits->record_area, Engine().image()->record_area());
  }
  auto hits = NewHits();
  // The symbol does not make an item a role's.
  ASSERT_EQ(VSearchWord(Gbk("occupation|职位").c_str(), hits.get(), VELTRA_MODE_SEMEME), 1);
  EXPECT_EQ(hits->ids[0], 6);
}

TEST_F(SememeSearch, SememesWithoutRolelessItemsGiveAnEmptyList) {
  for (const char* name : {"water|水", "part|部件"}) {
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk(name).c_str(), hits.get(), VELTRA_MODE_SEMEME), 0) << name;
    EXPECT_EQ(hits->count, 0);
  }
}

TEST_F(SememeSearch, UnknownNamesReportTheFailedSearchAndLeaveTheListAlone) {
  for (const char* name : {"human", "人", "", "human|人 "}) {
    auto hits = NewHits();
    testing::internal::CaptureStdout();
    EXPECT_EQ(VSearchWord(Gbk(name).c_str(), hits.get(), VELTRA_MODE_SEMEME), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + Gbk("折半查找失败"));
    EXPECT_EQ(hits->count, kUntouched);
    EXPECT_EQ(hits->record_area, nullptr);
  }
}

TEST(SememeSearchLimit, MoreThan4500RolelessItemsGiveMinusOne) {
  for (int n : {4500, 4501}) {
    TempDir dir;
    Dictionary d;
    for (int i = 0; i < n; ++i) d.Add({.wc = "人" + std::to_string(i), .def = "human|人"});
    d.Write();
    ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), n);
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk("human|人").c_str(), hits.get(), VELTRA_MODE_SEMEME),
              n == 4500 ? 1 : -1);
    EXPECT_EQ(hits->count, n == 4500 ? 1 : kUntouched);
  }
}

// Records staged for deletion or change stay in the indexes until the commit; no search
// returns them.
TEST(MarkedRecords, NeverReachAResult) {
  TempDir dir;
  Dictionary d;
  const test::Entry worker{.wc = "工人", .we = "worker", .def = "human|人"};
  const test::Entry artisan{.wc = "工人", .we = "artisan", .def = "human|人,#occupation|职位"};
  d.Add(worker).Add(artisan).Add({.wc = "人", .we = "person", .def = "human|人"});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 3);
  ASSERT_EQ(Field(1, VELTRA_ITEM_WE), "worker");
  EXPECT_EQ(Engine().FirstRecordOfWord(Gbk("工人").c_str()), 1);

  const std::string deleted = test::UnitText(worker, 1);
  ASSERT_TRUE(
      VSaveTempUnit(deleted.data(), static_cast<uint16_t>(deleted.size()), VELTRA_OP_DELETE));
  const std::string modified = test::UnitText({.wc = "人", .we = "man", .def = "human|人"}, 3);
  ASSERT_TRUE(
      VSaveTempUnit(modified.data(), static_cast<uint16_t>(modified.size()), VELTRA_OP_MODIFY));
  ASSERT_LT(Engine().RecordNo(1), 0);
  ASSERT_LT(Engine().RecordNo(3), 0);

  struct Case {
    const char* query;
    int32_t mode;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"工人", VELTRA_MODE_CHINESE_EXACT, {2}},  {"人", VELTRA_MODE_CHINESE_CONTAINS, {2}},
      {"人", VELTRA_MODE_CHINESE_SUFFIX, {2}},   {"人", VELTRA_MODE_CHINESE_EXACT, {}},
      {"worker", VELTRA_MODE_ENGLISH_EXACT, {}}, {"person", VELTRA_MODE_ENGLISH_WORD, {}},
      {"human|人", VELTRA_MODE_SEMEME, {2}},
  };
  for (const Case& c : cases) {
    auto hits = NewHits();
    EXPECT_EQ(VSearchWord(Gbk(c.query).c_str(), hits.get(), c.mode),
              static_cast<int32_t>(c.expected.size()))
        << c.query;
    EXPECT_EQ(std::vector<int32_t>(hits->ids, hits->ids + hits->count), c.expected) << c.query;
  }
  EXPECT_EQ(Engine().FirstRecordOfWord(Gbk("工人").c_str()), 2);
  auto hits = NewHits();
  EXPECT_EQ(Engine().FindChineseExact(Gbk("工人").c_str(), hits.get()), 1);
  EXPECT_EQ(Engine().FindEnglishExact("worker", hits.get()), 0);
}

TEST(FirstRecordOfWord, IsTheRecordOfTheSmallestDefText) {
  TempDir dir;
  Dictionary d;
  d.Add({.wc = "工人", .we = "worker", .def = "human|人,#occupation|职位"})
      .Add({.wc = "工人", .we = "hand", .def = "human|人"})
      .Add({.wc = "工", .we = "work", .def = "human|人"});
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 3);
  KnowledgeBase& kb = Engine();
  const int32_t first = kb.FirstRecordOfWord(Gbk("工人").c_str());
  EXPECT_EQ(Field(first, VELTRA_ITEM_WE), "hand");
  EXPECT_EQ(kb.FirstRecordOfWord(Gbk("工人阶级").c_str()), 0);
  EXPECT_EQ(kb.FirstRecordOfWord(Gbk("人").c_str()), 0);

  // The exact finds are not ordered: ids ascend.
  auto hits = NewHits();
  ASSERT_EQ(kb.FindChineseExact(Gbk("工人").c_str(), hits.get()), 2);
  EXPECT_LT(hits->ids[0], hits->ids[1]);
  ASSERT_EQ(kb.FindEnglishExact("worker", hits.get()), 1);
  EXPECT_EQ(Field(hits->ids[0], VELTRA_ITEM_WE), "worker");
}

}  // namespace
}  // namespace veltra
