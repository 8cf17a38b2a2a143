// search_indexes_test.cc: the sememe-role, character and word-key indexes built from packed
// records.
#include "search/search_indexes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "engine/messages.h"
#include "support/gbk.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

struct Item {
  uint8_t role;
  uint16_t sememe;
};

struct Record {
  std::string wc;  // GBK
  std::string we;
  std::vector<Item> items;
};

constexpr uint16_t kHuman = 700;  // a slot standing for "human|人"
constexpr uint8_t kUntouched = 0xAB;
// Bytes said to be read, so that a build side by side goes to threads for a small area too.
constexpr size_t kThreadsWanted = size_t{1} << 30;

// Packs records into a record area as the commit stores them and builds the indexes over it.
class SearchIndexes : public testing::Test {
 protected:
  SearchIndexes() { indexes_.word_key_starts.assign(110000, kUntouched); }

  void Build(const std::vector<Record>& records, bool side_by_side = false) {
    area_.clear();
    offsets_.assign(4 * (records.size() + 1), 0);
    int32_t id = 0;
    for (const Record& r : records) {
      ++id;
      StoreLe32(offsets_.data() + 4 * id, static_cast<int32_t>(area_.size()));
      std::vector<uint8_t> rec(11, 0);
      rec.insert(rec.end(), r.wc.begin(), r.wc.end());
      const auto wc_end = static_cast<uint8_t>(rec.size());
      rec.insert(rec.end(), r.we.begin(), r.we.end());  // G_C and E_C are empty
      const auto we_end = static_cast<uint8_t>(rec.size());
      rec.push_back(static_cast<uint8_t>(r.items.size()));
      for (const Item& item : r.items) {
        rec.push_back(item.role);
        rec.push_back(0);  // no symbol
        rec.push_back(static_cast<uint8_t>(item.sememe));
        rec.push_back(static_cast<uint8_t>(item.sememe >> 8));
      }
      ASSERT_LE(rec.size(), 255u);
      rec[0] = static_cast<uint8_t>(rec.size());
      StoreLe32(rec.data() + 1, id);
      const uint8_t ends[6] = {wc_end, wc_end, wc_end, we_end, we_end, we_end};
      std::copy(ends, ends + 6, rec.begin() + 5);
      area_.insert(area_.end(), rec.begin(), rec.end());
    }
    // The record area is sized exactly, so a read past its last record shows under ASan.
    area_.shrink_to_fit();
    problem_ = BuildSearchIndexes(
        RecordSet{area_.empty() ? nullptr : area_.data(), Int32View(offsets_.data()), id},
        &indexes_, side_by_side, kThreadsWanted);
  }

  static Int32View View(const PageBytes& bytes) { return Int32View(bytes.data()); }
  static std::vector<int32_t> Run(Int32View postings, int32_t start, int32_t end) {
    std::vector<int32_t> ids;
    for (int32_t i = start; i < end; ++i) ids.push_back(postings[i]);
    return ids;
  }
  Int32View PairStarts() const { return View(indexes_.sememe_role_starts); }
  Int32View CharStarts() const { return View(indexes_.char_starts); }
  Int32View WordKeyStarts() const { return View(indexes_.word_key_starts); }
  std::vector<int32_t> PairRun(int sememe, int role) const {
    const int k = sememe * kRoleCount + role;
    return Run(View(indexes_.sememe_role_postings), PairStarts()[k], PairStarts()[k + 1]);
  }
  std::vector<int32_t> CharRun(int code) const {
    return Run(View(indexes_.char_postings), CharStarts()[code], CharStarts()[code + 1]);
  }
  std::vector<int32_t> WordKeyRun(int key) const {
    return Run(View(indexes_.word_key_postings), WordKeyStarts()[key], WordKeyStarts()[key + 1]);
  }
  int32_t PairTotal() const { return PairStarts()[kPairCount - 1]; }
  int32_t CharTotal() const { return CharStarts()[kCharCodeCount - 1]; }
  int32_t WordKeyTotal() const { return WordKeyStarts()[kWordKeyLast]; }

  // Start tables must never decrease: each entry adds a count to the one before.
  void ExpectStartsAscend() const {
    EXPECT_EQ(indexes_.sememe_role_starts.size(), 4u * kPairCount);
    EXPECT_EQ(indexes_.char_starts.size(), 4u * kCharCodeCount);
    for (int k = 1; k < kPairCount; ++k) ASSERT_LE(PairStarts()[k - 1], PairStarts()[k]) << k;
    for (int c = 1; c < kCharCodeCount; ++c) ASSERT_LE(CharStarts()[c - 1], CharStarts()[c]);
    for (int k = 1; k <= kWordKeyLast; ++k) ASSERT_LE(WordKeyStarts()[k - 1], WordKeyStarts()[k]);
  }
  // Entries past the last word key belong to the caller's storage and keep their bytes.
  void ExpectWordKeyTailUntouched() const {
    ASSERT_EQ(indexes_.word_key_starts.size(), 110000u);
    for (size_t i = 4 * (kWordKeyLast + 1); i < indexes_.word_key_starts.size(); ++i) {
      ASSERT_EQ(indexes_.word_key_starts[i], kUntouched) << i;
    }
  }

  veltra::SearchIndexes indexes_;
  const char* problem_ = nullptr;  // what the last build returned
  std::vector<uint8_t> area_;
  std::vector<uint8_t> offsets_;
};

using Ids = std::vector<int32_t>;

TEST_F(SearchIndexes, EmptyDictionaryGivesZeroStartsAndEmptyPostings) {
  Build({});
  for (int k = 0; k < kPairCount; ++k) ASSERT_EQ(PairStarts()[k], 0);
  for (int c = 0; c < kCharCodeCount; ++c) ASSERT_EQ(CharStarts()[c], 0);
  for (int k = 0; k <= kWordKeyLast; ++k) ASSERT_EQ(WordKeyStarts()[k], 0);
  ExpectWordKeyTailUntouched();
  EXPECT_TRUE(indexes_.sememe_role_postings.empty());
  EXPECT_TRUE(indexes_.char_postings.empty());
  EXPECT_TRUE(indexes_.word_key_postings.empty());
}

TEST_F(SearchIndexes, SememeRolePairsPostEveryItemInStoredOrder) {
  Build({
      {"a", "", {{0, kHuman}, {0, kHuman}}},  // the same pair twice
      {"b", "", {{0, kHuman}, {5, kPlaceholderSememe}, {3, kHuman}}},
      {"c", "", {{kRoleCount - 1, kSememeCount - 1}, {0, 0}, {kRoleCount - 1, 0}}},
      {"d", "", {{5, kPlaceholderSememe}}},
  });
  EXPECT_EQ(PairRun(kHuman, 0), (Ids{1, 1, 2}));
  EXPECT_EQ(PairRun(kHuman, 3), (Ids{2}));
  EXPECT_EQ(PairRun(kHuman, 1), Ids{});
  EXPECT_EQ(PairRun(0, 0), (Ids{3}));
  // Role 72 of a sememe ends where role 0 of the next one starts.
  EXPECT_EQ(PairRun(0, kRoleCount - 1), (Ids{3}));
  // Placeholders are in no run, and the last pair has no room: six postings in all.
  EXPECT_EQ(PairTotal(), 6);
  EXPECT_EQ(Run(View(indexes_.sememe_role_postings), 0, PairTotal()), (Ids{3, 3, 1, 1, 2, 2}));
  ExpectStartsAscend();
}

TEST_F(SearchIndexes, CharactersPostOncePerDistinctCharacterOfTheChineseWord) {
  const int ren = 0xC8 + 256 * 0xCB;  // 人: first byte + 256 x second byte
  Build({
      {test::Gbk("人人"), "", {}},
      {"abc", "", {}},
      {test::Gbk("億園"), "", {}},  // second bytes "|" and "@"
      {test::Gbk("人") + "a", "", {}},
      {"a\xC8", "", {}},  // a lead byte with no second byte ends the word
      {"", "", {}},
  });
  const struct {
    int code;
    Ids ids;
  } cases[] = {
      {ren, {1, 4}},
      {'a', {2, 4, 5}},
      {'b', {2}},
      {'c', {2}},
      {0x83 + 256 * '|', {3}},  // 億
      {0x88 + 256 * '@', {3}},  // 園
      {0xC8, {5}},
      {0xCB, {}},
      {'|', {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CharRun(c.code), c.ids) << c.code;
  EXPECT_EQ(CharTotal(), 10);
  ExpectStartsAscend();
}

TEST_F(SearchIndexes, EnglishWordsPostOncePerDistinctKey) {
  Build({
      {"a", "Take off", {}},
      {"b", "ice-cream", {}},
      {"c", "a, A", {}},
      {"d", ", ,\r", {}},
      {"e", "", {}},
      {"f", "123 take", {}},
  });
  const struct {
    int key;
    Ids ids;
  } cases[] = {
      {20 * 1024 + 5 * 32 + 11, {1, 6}},  // take
      {15 * 1024 + 6 * 32 + 6, {1}},      // off
      {9 * 1024 + 13 * 32 + 3, {2}},      // ice-cream
      {1057, {3}},                        // a and A
      {0, {6}},                           // 123
  };
  for (const auto& c : cases) EXPECT_EQ(WordKeyRun(c.key), c.ids) << c.key;
  EXPECT_EQ(WordKeyTotal(), 6);
  ExpectStartsAscend();
  ExpectWordKeyTailUntouched();
}

TEST_F(SearchIndexes, LongWordsAndManyWordsStayInsideTheWordList) {
  std::string many;
  for (int i = 0; i < 40; ++i) {  // aa, ab, ..., az, ba, ..., bn: 40 keys
    many += static_cast<char>('a' + i / 26);
    many += static_cast<char>('a' + i % 26);
    many += ' ';
  }
  testing::internal::CaptureStdout();
  Build({{"a", std::string(45, 'w') + " x", {}}, {"b", many, {}}});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(WordKeyRun(23 * 1024 + 23 * 32 + 23), (Ids{1}));  // first 39 bytes of the w word
  EXPECT_EQ(WordKeyRun(24 * 1024 + 24 * 32 + 24), (Ids{1}));  // x
  // Of the 40 words only the first 32 are keyed: "bf" is, "bg" is not.
  EXPECT_EQ(WordKeyRun(2 * 1024 + 6 * 32 + 6), (Ids{2}));
  EXPECT_EQ(WordKeyRun(2 * 1024 + 7 * 32 + 7), Ids{});
  EXPECT_EQ(WordKeyTotal(), 2 + 32);
}

TEST_F(SearchIndexes, KeysWithTheirMaximumOfPostingsAreKept) {
  std::vector<Record> records(65535, Record{test::Gbk("人"), "", {{0, kHuman}}});
  Build(records);
  EXPECT_EQ(problem_, nullptr);
  EXPECT_EQ(CharTotal(), 65535);
  const int ren = 0xC8 + 256 * 0xCB;
  EXPECT_EQ(CharStarts()[ren + 1] - CharStarts()[ren], 65535);
  EXPECT_EQ(View(indexes_.char_postings)[65534], 65535);
  EXPECT_EQ(PairRun(kHuman, 0).size(), 65535u);
}

// One posting more than a key can hold is the library's message, returned, not an ending of
// the process: the commit that meets it refuses and keeps its edits.
TEST_F(SearchIndexes, AKeyPastItsPostingLimitIsReportedAndEndsNothing) {
  const struct {
    const char* what;
    Record record;
  } cases[] = {
      {"character", {test::Gbk("人"), "", {}}},
      {"sememe-role pair", {"a", "", {{0, kHuman}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Build(std::vector<Record>(65536, c.record));
    EXPECT_STREQ(problem_, kMsgTooManyPostings);
  }
}

// Built side by side (a compile), the indexes are the same bytes, and a broken limit the same
// message.
TEST_F(SearchIndexes, SideBySideBuildsTheSameIndexesAndProblems) {
  std::vector<Record> records;
  for (int k = 0; k < 20000; ++k) {
    records.push_back({test::Gbk(k % 3 == 0 ? "工人" : "人"),
                       k % 2 == 0 ? "worker" : "person man",
                       {{static_cast<uint8_t>(k % 5), static_cast<uint16_t>(kHuman + k % 7)}}});
  }
  Build(records);
  ASSERT_EQ(problem_, nullptr);
  const veltra::SearchIndexes in_turn = indexes_;
  indexes_ = veltra::SearchIndexes();
  indexes_.word_key_starts.assign(110000, kUntouched);
  Build(records, true);
  ASSERT_EQ(problem_, nullptr);
  EXPECT_TRUE(indexes_.sememe_role_starts == in_turn.sememe_role_starts);
  EXPECT_TRUE(indexes_.sememe_role_postings == in_turn.sememe_role_postings);
  EXPECT_TRUE(indexes_.char_starts == in_turn.char_starts);
  EXPECT_TRUE(indexes_.char_postings == in_turn.char_postings);
  EXPECT_TRUE(indexes_.word_key_starts == in_turn.word_key_starts);
  EXPECT_TRUE(indexes_.word_key_postings == in_turn.word_key_postings);

  Build(std::vector<Record>(65536, Record{"a", "", {{0, kHuman}}}), true);
  EXPECT_STREQ(problem_, kMsgTooManyPostings);
}

}  // namespace
}  // namespace veltra
