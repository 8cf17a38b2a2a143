// record_text_test.cc: VGetItem on current, modified and deleted records, and Veltra.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::Entry;
using test::Gbk;
using test::UnitText;
using test::Word;

// VGetItem as a string; "(null)" when it returns null.
std::string Item(uint32_t id, uint8_t selector) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const char* got = VGetItem(id, selector, buffer);
  return got == nullptr ? "(null)" : std::string(got);
}

// Record 6 is unmarked and present, so both whole-record selectors serve that same record; the
// search direction matters only once a record is deleted.
TEST(GetItem, ServesEverySelectorOfACurrentRecord) {
  EditSession s;
  const Entry& book = Word("书");
  EXPECT_EQ(Item(6, VELTRA_ITEM_RECORD), UnitText(book, 6));
  EXPECT_EQ(Item(6, VELTRA_ITEM_RECORD_BACKWARD), UnitText(book, 6));
  EXPECT_EQ(Item(6, VELTRA_ITEM_NO), "000006");
  EXPECT_EQ(Item(6, VELTRA_ITEM_WC), Gbk("书"));
  EXPECT_EQ(Item(6, VELTRA_ITEM_WE), "book");
  EXPECT_EQ(Item(6, VELTRA_ITEM_DEF), Gbk("readings|读物"));
  // Selectors without a meaning give null even for a current record. The unary plus prints the
  // selector as a number, since a uint8_t would be streamed as a character.
  for (uint8_t other : {3, 4, 17, 64, 129, 254}) EXPECT_EQ(Item(6, other), "(null)") << +other;
}

TEST(GetItem, IdsOutsideTheDictionaryLeaveTheBufferAlone) {
  EditSession s;
  // The session holds seven records, so 8 is the first id past the end. 0xFFFFFFFF would become -1
  // if it were compared as a signed number.
  for (uint32_t id : {0u, 8u, 0xFFFFFFFFu}) {
    char buffer[VELTRA_ITEM_BUFFER_SIZE] = "untouched";
    EXPECT_EQ(VGetItem(id, VELTRA_ITEM_RECORD, buffer), nullptr) << id;
    EXPECT_STREQ(buffer, "untouched");
  }
}

TEST(GetItem, ServesAModifiedRecordFromItsLatestUnit) {
  EditSession s;
  // Staging the same id twice is allowed, and the second unit replaces the first in what VGetItem
  // serves: 母马 appears below, never 骏马.
  ASSERT_TRUE(s.Stage(UnitText(Word("骏马"), 4), VELTRA_OP_MODIFY));
  ASSERT_TRUE(s.Stage(UnitText(Word("母马"), 4), VELTRA_OP_MODIFY));
  EXPECT_EQ(Item(4, VELTRA_ITEM_RECORD), UnitText(Word("母马"), 4));
  EXPECT_EQ(Item(4, VELTRA_ITEM_RECORD_BACKWARD), UnitText(Word("母马"), 4));
  EXPECT_EQ(Item(4, VELTRA_ITEM_WC), Gbk("母马"));
  EXPECT_EQ(Item(4, VELTRA_ITEM_DEF), Gbk("livestock|牲畜,female|女"));
  // For a modified record the whole unit, W_C and DEF are served from the staged text, while NO
  // and W_E give null, as an unknown selector does.
  EXPECT_EQ(Item(4, VELTRA_ITEM_NO), "(null)");
  EXPECT_EQ(Item(4, VELTRA_ITEM_WE), "(null)");
  EXPECT_EQ(Item(4, 3), "(null)");
  // The unit was staged as 000004 but is served with the record's digits whatever it held.
  EXPECT_EQ(Item(4, VELTRA_ITEM_RECORD).substr(0, 10), "NO.=000004");
}

// The record VGetItem serves for each id 1 to 7 after deleting some of them.
struct Nearest {
  // Becomes the suffix of the test's name, for which GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  std::vector<int> deleted;
  std::vector<int> forward;   // by selector 0, per id 1 to 7 (0: null)
  std::vector<int> backward;  // by selector 255
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Nearest;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const Nearest& nearest, std::ostream* os) { *os << nearest.name; }

class GetItemNearest : public testing::TestWithParam<Nearest> {};

TEST_P(GetItemNearest, SkipsDeletedRecordsAndTurnsBackAtTheEnds) {
  EditSession s;
  for (int id : GetParam().deleted) {
    // Ids count from 1 and the word list from 0, hence id - 1. The unit carries the same id, which
    // ties the deletion to that record.
    ASSERT_TRUE(s.Stage(UnitText(test::SevenWords()[id - 1], id), VELTRA_OP_DELETE));
  }
  for (uint32_t id = 1; id <= 7; ++id) {
    const int forward = GetParam().forward[id - 1], backward = GetParam().backward[id - 1];
    EXPECT_EQ(Item(id, VELTRA_ITEM_RECORD),
              forward == 0 ? "(null)" : UnitText(test::SevenWords()[forward - 1], forward))
        << id;
    EXPECT_EQ(Item(id, VELTRA_ITEM_RECORD_BACKWARD),
              backward == 0 ? "(null)" : UnitText(test::SevenWords()[backward - 1], backward))
        << id;
    // The engine's own search, with false for its second argument, must agree with selector 0 and
    // return 0 where VGetItem returns null.
    EXPECT_EQ(Engine().FindCurrentRecord(static_cast<int32_t>(id), false), forward);
  }
}

// With 3 and 4 deleted, id 3 gives 5 forward and 2 backward. With 1, 2 and 7 deleted, id 7 has
// nothing after it, so the forward search turns back to 6, and id 1 going backward turns round to
// 3. With all deleted there is nothing to serve in either direction.
INSTANTIATE_TEST_SUITE_P(
    Deletions, GetItemNearest,
    testing::Values(
        Nearest{"Middle", {3, 4}, {1, 2, 5, 5, 5, 6, 7}, {1, 2, 2, 2, 5, 6, 7}},
        Nearest{"Ends", {1, 2, 7}, {3, 3, 3, 4, 5, 6, 6}, {3, 3, 3, 4, 5, 6, 6}},
        Nearest{"All", {1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<Nearest>& info) { return std::string(info.param.name); });

TEST(GetItem, AModifiedRecordIsPresentForTheNearestSearch) {
  EditSession s;
  ASSERT_TRUE(s.Stage(UnitText(Word("骏马"), 4), VELTRA_OP_MODIFY));
  ASSERT_TRUE(s.Stage(UnitText(Word("人"), 5), VELTRA_OP_DELETE));
  // Record 4 is modified, not deleted, so the backward search from 5 stops there and serves its
  // staged text.
  EXPECT_EQ(Item(5, VELTRA_ITEM_RECORD_BACKWARD), UnitText(Word("骏马"), 4));
  // A field selector on a deleted record searches forward: 5 is gone, so the W_C comes from record
  // 6.
  EXPECT_EQ(Item(5, VELTRA_ITEM_WC), Gbk("书"));
}

std::string ExportedText(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += UnitText(test::SevenWords()[id - 1], id) + "\r\n";
  return text;
}

TEST(ExportVeltra, WritesEveryRecordAsAUnitAndAnEmptyLine) {
  EditSession s;
  VExportVeltra();
  EXPECT_EQ(test::ReadFile("Veltra.txt"), ExportedText({1, 2, 3, 4, 5, 6, 7}));
}

// A modified record is left out altogether, not written with its new text, so marking 1, 4 and 7
// leaves 2, 3, 5 and 6.
TEST(ExportVeltra, SkipsMarkedRecords) {
  EditSession s;
  ASSERT_TRUE(s.Stage(UnitText(Word("骏马"), 4), VELTRA_OP_MODIFY));
  ASSERT_TRUE(s.Stage(UnitText(Word("大"), 1), VELTRA_OP_DELETE));
  ASSERT_TRUE(s.Stage(UnitText(Word("水"), 7), VELTRA_OP_DELETE));
  VExportVeltra();
  EXPECT_EQ(test::ReadFile("Veltra.txt"), ExportedText({2, 3, 5, 6}));
}

TEST(ExportVeltra, AnEmptyDictionaryWritesAnEmptyFile) {
  EditSession s(std::vector<Entry>{});
  VExportVeltra();
  // Checked first so that a missing file cannot pass for an empty one.
  ASSERT_TRUE(test::FileExists("Veltra.txt"));
  EXPECT_EQ(test::ReadFile("Veltra.txt"), "");
}

TEST(ExportVeltra, AFileThatCannotBeOpenedEndsTheProcess) {
  EditSession s;
  // A directory of the same name makes opening the file for writing fail.
  std::filesystem::create_directory("Veltra.txt");
  // The statement runs in a child process, so redirecting stdout there leaves the test's own
  // output alone. Death tests match only stderr, so the message goes to a file, which the parent
  // reads after the child has exited and flushed it.
  EXPECT_EXIT(
      {
        std::freopen("stdout.txt", "wb", stdout);
        VExportVeltra();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("stdout.txt"), "\nCan't open Veltra.txt.");
}

}  // namespace
}  // namespace veltra
