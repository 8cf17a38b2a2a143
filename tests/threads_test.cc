// threads_test.cc: calls from several threads at once give what one thread alone gets.
//
// The searches and reads share the exports' reader lock and run side by side; loads, staging,
// commits and tree walks take it alone. These tests run under ThreadSanitizer in CI
// (scripts/test --tsan), which reports any access the lock leaves unguarded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

constexpr int32_t kRecords = 2000;

// Rounds each reader thread makes; fewer under ThreadSanitizer, which is many times slower.
int Rounds() {
  const char* rounds = std::getenv("VELTRA_THREAD_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : 20;
}

// 400 words of two characters, each with five DEFs of different shapes, written and loaded;
// returns some words to search for.
std::vector<std::string> LoadDictionary() {
  const char* const chars[] = {"天", "地", "人", "山", "水", "火", "木", "金", "土", "车",
                               "书", "马", "牛", "鸟", "鱼", "花", "草", "门", "刀", "船"};
  test::Dictionary d;
  std::vector<std::string> words;
  for (int i = 0; i < kRecords; ++i) {
    const std::string wc = std::string(chars[i % 20]) + chars[(i / 20) % 20];
    std::string we = "w";
    for (int n = i; n > 0; n /= 26) we += static_cast<char>('a' + n % 26);
    const std::string thing = "thing" + std::to_string(i % 37) + "|物";
    const std::string defs[] = {
        thing, "part|部件,%" + thing, thing + ",#thing" + std::to_string(i % 7) + "|物",
        "aValue|属性值,color|颜色,value" + std::to_string(i % 5) + "|值,desired|良",
        "human|人,*" + thing};
    d.Add({.wc = wc, .we = we, .def = defs[i / 400]});
    if (i % 131 == 0) words.push_back(test::Gbk(wc));
  }
  d.ValuePairs({{"value0|值", "value1|值"}, {"value1|值", "value2|值"}});
  d.HeadPairs({{"thing1|物", "thing2|物"}});
  d.Tree(0, {{0, "entity|实体"}, {1, "thing|万物"}, {2, "human|人"}, {1, "time|时间"}});
  d.Write();
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), kRecords);
  words.push_back(test::Gbk("human|人"));
  words.push_back(test::Gbk("thing3|物"));
  return words;
}

// Everything a batch of the calls that share the lock returns, as text, for comparing runs.
std::string ReadOnlyResults(const std::vector<std::string>& words) {
  std::string out;
  auto hits = std::make_unique<HitList>();
  auto groups = std::make_unique<HitGroup[]>(64);
  std::vector<int32_t> ids(VELTRA_DITTO_IDS);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  auto list = [&](int32_t n) {
    out += std::to_string(n) + ":";
    for (int32_t i = 0; i < hits->count; ++i) out += std::to_string(hits->ids[i]) + ",";
    out += "\n";
  };
  auto grouped = [&](int32_t n) {
    out += std::to_string(n) + ":";
    for (int32_t g = 0; g < n; ++g) {
      out += std::to_string(groups[g].source) + "[";
      for (int32_t i = 0; i < groups[g].count; ++i) out += std::to_string(groups[g].ids[i]) + ",";
      out += "]";
    }
    out += "\n";
  };
  for (const std::string& word : words) {
    for (int32_t mode : {0x1001, 0x1003, 0x1004, 0x1010}) {
      list(VSearchWord(word.c_str(), hits.get(), mode));
    }
    for (int32_t mode : {0x2001, 0x2002, 0x2003}) {
      grouped(VSearchDEF(word.c_str(), groups.get(), mode));
    }
    for (int32_t mode : {0x3001, 0x3004}) {
      grouped(VSearchRelative(word.c_str(), groups.get(), mode));
    }
    out += std::to_string(VGetUnDittoDEF(1, word.c_str(), ids.data())) + "\n";
    int32_t position = -1, length = -1;
    const VBool bad =
        VVerifyDEF(word.c_str(), static_cast<int32_t>(word.size()), &position, &length);
    out += std::to_string(bad) + "@" + std::to_string(position) + "+" + std::to_string(length);
  }
  for (const char* english : {"wab", "wb", "wcab"}) {
    list(VSearchWord(english, hits.get(), 0x1103));
  }
  for (uint32_t id = 1; id <= kRecords; id += 97) {
    const char* item = VGetItem(id, VELTRA_ITEM_RECORD, buffer);
    out += item != nullptr ? item : "(null)";
    out += std::to_string(VGetUnDittoWord(static_cast<int32_t>(id), 0, ids.data()));
    const std::string unit = test::StoredUnit(item != nullptr ? item : "");
    out += std::to_string(VSameRecordID(unit.data()));
  }
  for (uint16_t code = 0x4001; code <= 0x4004; ++code) {
    out += std::to_string(VStatItemCount(code)) + "\n";
  }
  return out;
}

// The depths and names of tree 0, walked with the tree cursor.
std::string WalkTree() {
  std::string out;
  VPutNewTree(0);
  while (VNextTreeNodeDepth() != VELTRA_TREE_END) {
    out += std::to_string(VNextTreeNodeDepth());
    const char* name = VGetNewNode();
    out += name != nullptr ? name : "(null)";
  }
  return out;
}

// Runs readers threads, each comparing Rounds() batches with expected, while writer (if any)
// runs on a thread of its own until the readers are done. Returns the readers' differences.
std::vector<std::string> RunReaders(int readers, const std::vector<std::string>& words,
                                    const std::string& expected,
                                    const std::function<void(const std::atomic<bool>&)>& writer) {
  std::vector<std::string> differences(static_cast<size_t>(readers));
  std::atomic<bool> done{false};
  std::thread writing;
  if (writer) writing = std::thread([&] { writer(done); });
  std::vector<std::thread> threads;
  for (size_t t = 0; t < differences.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < Rounds(); ++round) {
        const std::string got = ReadOnlyResults(words);
        if (got != expected) differences[t] = got;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  done = true;
  if (writing.joinable()) writing.join();
  return differences;
}

TEST(Threads, SearchesAndReadsFromManyThreadsGiveWhatOneThreadGets) {
  test::TempDir dir;
  const std::vector<std::string> words = LoadDictionary();
  testing::internal::CaptureStdout();  // the sememe searches of words that are none
  const std::string expected = ReadOnlyResults(words);
  const std::vector<std::string> differences = RunReaders(8, words, expected, nullptr);
  testing::internal::GetCapturedStdout();
  for (size_t t = 0; t < differences.size(); ++t) EXPECT_EQ(differences[t], "") << "thread " << t;
}

// While the readers run, another thread stages, reloads, commits and walks a tree, over and
// over: each of those takes the lock alone and leaves the records as they were, so every
// read still gives what it gave before.
TEST(Threads, ReadsBesideLoadsStagingCommitsAndTreeWalksStayExact) {
  test::TempDir dir;
  const std::vector<std::string> words = LoadDictionary();
  testing::internal::CaptureStdout();
  const std::string expected = ReadOnlyResults(words);
  const std::string tree = WalkTree();
  const std::string append = test::UnitText({.wc = "新词", .we = "new", .def = "human|人"});
  std::atomic<int> writes{0}, wrong{0};
  const std::vector<std::string> differences =
      RunReaders(6, words, expected, [&](const std::atomic<bool>& done) {
        do {
          // A staged append shows nowhere until it is committed; the reload drops it.
          if (VSaveTempUnit(append.data(), static_cast<uint16_t>(append.size()),
                            VELTRA_OP_APPEND) != 1) {
            ++wrong;
          }
          if (VInitial(nullptr, VELTRA_LOAD_ALL) != kRecords) ++wrong;
          if (VCommitUpdatedUnit() != kRecords) ++wrong;
          if (WalkTree() != tree) ++wrong;
          ++writes;
        } while (!done);
      });
  testing::internal::GetCapturedStdout();
  for (size_t t = 0; t < differences.size(); ++t) EXPECT_EQ(differences[t], "") << "thread " << t;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(writes, 0);
}

// A commit of many new units (as a compile makes) parses them and builds its indexes on
// threads of its own, and makes the dictionary one thread would.
TEST(Threads, ACommitOfManyNewUnitsParsesAndIndexesOnThreads) {
  test::TempDir dir;
  LoadDictionary();
  const char* const chars[] = {"天", "地", "人", "山", "水", "火", "木", "金", "土", "车"};
  auto word = [&](int k) { return std::string(chars[k % 10]) + chars[(k / 10) % 10]; };
  auto english = [](int k) {
    std::string we = "new";
    for (int n = k; n > 0; n /= 26) we += static_cast<char>('a' + n % 26);
    return we;
  };
  constexpr int kUnits = 80000;  // enough bytes that the parts go to other threads
  for (int k = 0; k < kUnits; ++k) {
    const std::string unit = test::UnitText(
        {.wc = word(k), .we = english(k), .def = k % 3 == 0 ? "human|人" : "thing1|物"});
    ASSERT_TRUE(VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_APPEND));
  }
  ASSERT_EQ(VCommitUpdatedUnit(), kRecords + kUnits);
  static HitList hits;
  for (const int k : {0, 1, 40001, kUnits - 1}) {
    ASSERT_EQ(VSearchWord(english(k).c_str(), &hits, VELTRA_MODE_ENGLISH_EXACT), 1);
    char wc[VELTRA_ITEM_BUFFER_SIZE];
    ASSERT_NE(VGetItem(static_cast<uint32_t>(hits.ids[0]), VELTRA_ITEM_WC, wc), nullptr);
    EXPECT_EQ(std::string(wc), test::Gbk(word(k))) << k;
  }
}

}  // namespace
}  // namespace veltra
