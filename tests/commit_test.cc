// commit_test.cc: committing staged edits into a renumbered, re-indexed Veltra.idx.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "files/image_builder.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "support/name_table_file.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::Entry;
using test::Gbk;
using test::ReadFile;
using test::UnitText;
using test::Word;

// The record count and words of an engine, and that it holds nothing staged or marked.
void ExpectCommitted(const EditSession& s, const std::vector<std::string>& words) {
  KnowledgeBase& kb = Engine();
  EXPECT_EQ(s.Words(), words);
  EXPECT_TRUE(kb.Edits().empty());
  EXPECT_EQ(kb.Edits().unit_count(), 0);
  EXPECT_EQ(kb.Edits().unit_bytes(), 0);
  for (int32_t id = 1; id <= kb.GetRecordCount(); ++id) EXPECT_EQ(kb.RecordNo(id), id);
}

TEST(Commit, NothingStagedRewritesTheSameImage) {
  EditSession s;
  ASSERT_EQ(VCommitUpdatedUnit(), 7);
  const std::string first = ReadFile("Veltra.idx");
  ASSERT_EQ(VCommitUpdatedUnit(), 7);
  EXPECT_EQ(ReadFile("Veltra.idx"), first);
  ExpectCommitted(s, {"大", "工人", "花", "马", "人", "书", "水"});
  // The reloaded records read back whole, with their new ids.
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  EXPECT_EQ(std::string(VGetItem(6, VELTRA_ITEM_RECORD, buffer)), UnitText(Word("书"), 6));
}

// One staged edit: the unit of a test word with NO. no (ids of the seven words: 大 1,
// 工人 2, 花 3, 马 4, 人 5, 书 6, 水 7).
struct Edit {
  uint32_t operation;
  int no;
  std::string wc;
};

struct Scenario {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::string> words;  // W_C in id order after the commit
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class CommitScenario : public testing::TestWithParam<Scenario> {};

TEST_P(CommitScenario, CommitsTheLiveUnitsInOrder) {
  EditSession s;
  for (const Edit& e : GetParam().edits) {
    ASSERT_TRUE(s.Stage(UnitText(Word(e.wc), e.no), e.operation)) << e.wc;
  }
  const auto expected = static_cast<int32_t>(GetParam().words.size());
  EXPECT_EQ(VCommitUpdatedUnit(), expected);
  ExpectCommitted(s, GetParam().words);
  // What was committed is what a fresh load sees.
  auto fresh = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(fresh->LoadData(nullptr, VELTRA_LOAD_ALL));
  ASSERT_EQ(fresh->GetRecordCount(), expected);
  for (int32_t id = 1; id <= expected; ++id) {
    char wc[kFieldBufferSize];
    fresh->Cursor().GetFieldAt(fresh->image()->records().offsets[id], Field::kWC, wc);
    EXPECT_EQ(test::Utf8(wc), GetParam().words[id - 1]);
  }
}

constexpr uint32_t kAppend = VELTRA_OP_APPEND;
constexpr uint32_t kModify = VELTRA_OP_MODIFY;
constexpr uint32_t kDelete = VELTRA_OP_DELETE;

INSTANTIATE_TEST_SUITE_P(
    Edits, CommitScenario,
    testing::Values(Scenario{"ModifyTwiceCommitsTheSecond",
                             {{kModify, 4, "骏马"}, {kModify, 4, "母马"}},
                             {"大", "工人", "花", "母马", "人", "书", "水"}},
                    Scenario{"ModifyThenDeleteDropsTheRecord",
                             {{kModify, 4, "骏马"}, {kDelete, 4, "马"}},
                             {"大", "工人", "花", "人", "书", "水"}},
                    Scenario{"DeleteThenModifyCommitsTheModify",
                             {{kDelete, 4, "马"}, {kModify, 4, "骏马"}},
                             {"大", "工人", "花", "骏马", "人", "书", "水"}},
                    Scenario{"AppendNamingARecordIsSupersededByItsDelete",
                             {{kAppend, 4, "草"}, {kDelete, 4, "马"}},
                             {"大", "工人", "花", "人", "书", "水"}},
                    Scenario{"AppendWithNoZeroIsNeverSuperseded",
                             {{kAppend, 0, "树"}, {kDelete, 5, "人"}, {kModify, 6, "鱼"}},
                             {"大", "工人", "花", "马", "树", "水", "鱼"}},
                    Scenario{"TwoEqualAppendsBothSurvive",
                             {{kAppend, 0, "鱼"}, {kAppend, 0, "鱼"}},
                             {"大", "工人", "花", "马", "人", "书", "水", "鱼", "鱼"}},
                    Scenario{"AppendEqualToARecordReplacesIt",
                             {{kAppend, 0, "书"}},
                             {"大", "工人", "花", "马", "人", "书", "水"}},
                    Scenario{"ModifyMovesItsRecordAndShiftsTheIdsBetween",
                             {{kModify, 1, "鱼"}},
                             {"工人", "花", "马", "人", "书", "水", "鱼"}},
                    Scenario{"ModifyMovesARecordForward",
                             {{kModify, 7, "草"}},
                             {"草", "大", "工人", "花", "马", "人", "书"}},
                    Scenario{"DeletionsOnlyRenumberTheRest",
                             {{kDelete, 3, "花"}, {kDelete, 6, "书"}},
                             {"大", "工人", "马", "人", "水"}},
                    Scenario{"AppendsIntoTheMiddle",
                             {{kAppend, 0, "鱼"}, {kAppend, 0, "草"}, {kAppend, 0, "母马"}},
                             {"草", "大", "工人", "花", "马", "母马", "人", "书", "水", "鱼"}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(Commit, AnAppendEqualToARecordReplacesItsOtherFields) {
  EditSession s;
  Entry book = Word("书");
  book.ec = "看书";
  ASSERT_TRUE(s.Stage(UnitText(book), VELTRA_OP_APPEND));
  ASSERT_EQ(VCommitUpdatedUnit(), 7);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  EXPECT_EQ(std::string(VGetItem(s.IdOf("书"), VELTRA_ITEM_RECORD, buffer)),
            UnitText(book, s.IdOf("书")));
}

TEST(Commit, EqualAppendsKeepTheirStagingOrder) {
  EditSession s;
  Entry first = Word("鱼"), second = Word("鱼");
  first.ec = "一条鱼";
  second.ec = "两条鱼";
  ASSERT_TRUE(s.Stage(UnitText(first), VELTRA_OP_APPEND));
  ASSERT_TRUE(s.Stage(UnitText(second), VELTRA_OP_APPEND));
  ASSERT_EQ(VCommitUpdatedUnit(), 9);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  EXPECT_EQ(std::string(VGetItem(8, VELTRA_ITEM_RECORD, buffer)), UnitText(first, 8));
  EXPECT_EQ(std::string(VGetItem(9, VELTRA_ITEM_RECORD, buffer)), UnitText(second, 9));
}

// Two records equal in W_C, DEF text and W_E (repeats, differing in their examples): a modify
// of one changes that one only, and never takes the other with it.
TEST(Commit, AModifyOfOneOfTwoEqualRecordsKeepsTheOther) {
  EditSession s;
  Entry first = Word("鱼"), second = Word("鱼");
  first.ec = "一条鱼";
  second.ec = "两条鱼";
  ASSERT_TRUE(s.Stage(UnitText(first), VELTRA_OP_APPEND));
  ASSERT_TRUE(s.Stage(UnitText(second), VELTRA_OP_APPEND));
  ASSERT_EQ(VCommitUpdatedUnit(), 9);
  Entry changed = second;
  changed.ee = "two fish";
  ASSERT_TRUE(s.Stage(UnitText(changed, 9), VELTRA_OP_MODIFY));
  ASSERT_EQ(VCommitUpdatedUnit(), 9);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  EXPECT_EQ(std::string(VGetItem(8, VELTRA_ITEM_RECORD, buffer)), UnitText(changed, 8));
  EXPECT_EQ(std::string(VGetItem(9, VELTRA_ITEM_RECORD, buffer)), UnitText(first, 9));
}

TEST(Commit, WordsLongerThan128BytesSortByTheirWholeText) {
  EditSession s;
  // Two new words alike in their first 64 characters: the rest of W_C decides, not the DEF.
  std::string stem;
  for (int k = 0; k < 64; ++k) stem += "人";
  Entry first = Word("马"), second = Word("人");
  first.wc = stem + "甲";   // livestock|牲畜
  second.wc = stem + "乙";  // human|人, a DEF text that sorts first
  ASSERT_TRUE(s.Stage(UnitText(second), VELTRA_OP_APPEND));
  ASSERT_TRUE(s.Stage(UnitText(first), VELTRA_OP_APPEND));
  ASSERT_EQ(VCommitUpdatedUnit(), 9);
  ExpectCommitted(s, {"大", "工人", "花", "马", "人", first.wc, second.wc, "书", "水"});
}

TEST(Commit, DeletingEverythingCommitsNothingAndKeepsTheEdits) {
  EditSession s;
  ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
  for (int id = 1; id <= 7; ++id) {
    ASSERT_TRUE(s.Stage(UnitText(test::SevenWords()[id - 1], id), VELTRA_OP_DELETE)) << id;
  }
  const std::string image = ReadFile("Veltra.idx");
  KnowledgeBase& kb = Engine();
  const uint8_t* area = kb.image()->record_area();
  const int32_t units = kb.Edits().unit_count(), bytes = kb.Edits().unit_bytes();

  EXPECT_EQ(VCommitUpdatedUnit(), 0);
  EXPECT_EQ(ReadFile("Veltra.idx"), image);
  EXPECT_EQ(kb.GetRecordCount(), 7);
  EXPECT_EQ(kb.image()->record_area(), area);
  EXPECT_EQ(kb.Edits().unit_count(), units);
  EXPECT_EQ(kb.Edits().unit_bytes(), bytes);
  for (int32_t id = 1; id <= 7; ++id) EXPECT_EQ(kb.RecordNo(id), kNoDeleted);

  // The host goes on: one more unit makes a dictionary of one word.
  ASSERT_TRUE(s.Stage(UnitText(Word("鱼")), VELTRA_OP_APPEND));
  EXPECT_EQ(VCommitUpdatedUnit(), 1);
  ExpectCommitted(s, {"鱼"});
}

TEST(Commit, NameTablesThatLostAKeySememeCommitNothing) {
  EditSession s;
  ASSERT_TRUE(s.Stage(UnitText(Word("鱼")), VELTRA_OP_APPEND));
  const std::string names = ReadFile("VeltraCDR.idx");
  const std::string image = ReadFile("Veltra.idx");
  test::WriteNameTable({}, test::DefaultRoleNames(), /*with_key_sememes=*/false);
  EXPECT_EQ(VCommitUpdatedUnit(), 0);
  EXPECT_EQ(ReadFile("Veltra.idx"), image);
  EXPECT_EQ(Engine().Edits().unit_count(), 1);
  EXPECT_EQ(s.Words(), (std::vector<std::string>{"大", "工人", "花", "马", "人", "书", "水"}));

  test::WriteFile("VeltraCDR.idx", names);
  EXPECT_EQ(VCommitUpdatedUnit(), 8);
}

// The engine as a refused commit must leave it, and Veltra.idx.
struct Untouched {
  const Image* image = Engine().image();
  int32_t units = Engine().Edits().unit_count();
  std::string file = ReadFile("Veltra.idx");
  void Expect() const {
    EXPECT_EQ(Engine().image(), image);
    EXPECT_EQ(Engine().Edits().unit_count(), units);
    EXPECT_EQ(ReadFile("Veltra.idx"), file);
  }
};

// A file the commit must read or write is missing or cannot be opened: one line says which,
// and nothing changes until it is back.
TEST(Commit, AFileItCannotOpenCommitsNothingAndKeepsTheEdits) {
  const struct {
    const char* what;
    const char* file;
    void (*Break)(const char* file);
    const char* message;
  } cases[] = {
      {"the name table missing", "VeltraCDR.idx",
       [](const char* file) { std::filesystem::remove(file); }, "\nCan't open VeltraCDR.idx."},
      {"the lock file a folder", "Veltra.idx.lock",
       [](const char* file) { std::filesystem::create_directory(file); },
       "\nCan't open Veltra.idx.lock."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditSession s;
    ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
    const std::string names = ReadFile("VeltraCDR.idx");
    const Untouched before;
    c.Break(c.file);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VCommitUpdatedUnit(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    before.Expect();

    std::filesystem::remove(c.file);
    test::WriteFile("VeltraCDR.idx", names);
    EXPECT_EQ(VCommitUpdatedUnit(), 7);
    ExpectCommitted(s, {"大", "工人", "花", "骏马", "人", "书", "水"});
  }
}

// 65535 records whose DEFs share one sememe-role pair fill its run, the most the format's
// counts hold; a staged 65536th is accepted, and the commit refuses it with the library's
// message, before anything changed, instead of ending the process.
TEST(Commit, ARunLongerThanTheFormatHoldsCommitsNothingAndKeepsTheEdits) {
  test::TempDir dir;
  test::Dictionary d;
  // Distinct words of two of 256 characters, so that no character reaches the limit first.
  auto character = [](int k) {
    const char gbk[3] = {static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94), 0};
    return test::Utf8(gbk);
  };
  for (int i = 0; i < 65535; ++i) {
    d.Add({.wc = character(i / 256) + character(i % 256), .we = "person", .def = "human|人"});
  }
  d.Write();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 65535);
  const std::string person = UnitText(Word("人"));
  ASSERT_TRUE(VSaveTempUnit(person.data(), static_cast<uint16_t>(person.size()), VELTRA_OP_APPEND));
  const Untouched before;
  testing::internal::CaptureStdout();
  EXPECT_EQ(VCommitUpdatedUnit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\n") + kMsgTooManyPostings);
  before.Expect();
}

TEST(Commit, ACountPastSixDigitsCommitsNothing) {
  test::TempDir dir;
  test::Dictionary().Add(Word("鱼")).WriteNames();
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->ReadNameTables());
  // 999,999 records with empty fields and a DEF of one placeholder item, which no index
  // lists, loaded without a file; and one more staged.
  ImageBuilder builder;
  uint8_t record[kRecordHead + 5] = {kRecordHead + 5};
  std::memset(record + 5, kRecordHead, 6);
  record[kRecordHead] = 0x01;
  StoreLe16(record + kRecordHead + 3, kPlaceholderSememe);
  for (int32_t id = 1; id <= kMaxRecordCount; ++id) ASSERT_TRUE(builder.AddRecord(record));
  EXPECT_FALSE(builder.AddRecord(record));
  std::string rule;
  auto bytes = builder.Build(&rule);
  ASSERT_NE(bytes, nullptr) << rule;
  kb->AdoptImage(std::make_unique<const Image>(std::move(bytes)));
  const Image* image = kb->image();
  const std::string fish = UnitText(Word("鱼"));
  ASSERT_TRUE(kb->SaveTempUnit(fish.data(), static_cast<uint16_t>(fish.size()), 0));

  testing::internal::CaptureStdout();
  EXPECT_EQ(kb->CommitUpdatedUnit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nVeltra.idx not written: the records would pass 999999 or 2 GB.");
  EXPECT_EQ(kb->image(), image);
  EXPECT_EQ(kb->GetRecordCount(), kMaxRecordCount);
  EXPECT_EQ(kb->Edits().unit_count(), 1);
  EXPECT_FALSE(test::FileExists("Veltra.idx"));
}

// A large commit parses its units on several threads: a unit that no longer parses (its
// name left the tables since it was staged) still prints the library's message once, and
// nothing changes.
TEST(Commit, ManyUnitsOfANameNoLongerInTheTablesCommitNothingAndSayItOnce) {
  test::TempDir dir;
  const std::string human = Gbk("human|人"), fish = Gbk("fish|鱼");
  test::WriteNameTable({human, fish});
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->ReadNameTables());
  ImageBuilder builder;
  std::string rule;
  auto bytes = builder.Build(&rule);
  ASSERT_NE(bytes, nullptr) << rule;
  kb->AdoptImage(std::make_unique<const Image>(std::move(bytes)));
  // Enough units that their parts go to other threads, two of them far apart naming fish.
  constexpr int kUnits = 80000;
  for (int k = 0; k < kUnits; ++k) {
    const bool gone = k == 5 || k == 70000;
    const std::string unit = UnitText(gone ? Entry{.wc = "鱼", .we = "fish", .def = "fish|鱼"}
                                           : Entry{.wc = "人", .we = "person", .def = "human|人"});
    ASSERT_TRUE(kb->SaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), 0)) << k;
  }
  test::WriteNameTable({human});
  ASSERT_TRUE(kb->ReadNameTables());

  testing::internal::CaptureStdout();
  EXPECT_EQ(kb->CommitUpdatedUnit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\n") + kMsgNameNotFound);
  EXPECT_EQ(kb->Edits().unit_count(), kUnits);
  EXPECT_FALSE(test::FileExists("Veltra.idx"));
}

TEST(Commit, ReleasesADrawingLeftUnsaved) {
  EditSession s;
  ASSERT_EQ(VExportTree(0), 1);
  EXPECT_NE(Engine().Trees().text, nullptr);
  EXPECT_EQ(VCommitUpdatedUnit(), 7);
  EXPECT_EQ(Engine().Trees().text, nullptr);
}

TEST(Commit, GrowsADictionaryFromNoRecords) {
  EditSession s(std::vector<Entry>{});
  for (const Entry& e : test::SevenWords()) ASSERT_TRUE(s.Stage(UnitText(e), VELTRA_OP_APPEND));
  EXPECT_EQ(VCommitUpdatedUnit(), 7);
  ExpectCommitted(s, {"大", "工人", "花", "马", "人", "书", "水"});
  // The rebuilt character index lists 工人 and 人 under 人.
  const std::string ren = Gbk("人");
  const int code = static_cast<uint8_t>(ren[0]) + 256 * static_cast<uint8_t>(ren[1]);
  const Image& image = *Engine().image();
  const Int32View starts = image.char_starts(), postings = image.char_postings();
  ASSERT_EQ(starts[code + 1] - starts[code], 2);
  EXPECT_EQ(postings[starts[code]], 2);
  EXPECT_EQ(postings[starts[code] + 1], 5);
}

#ifndef _WIN32
// The address space this process may still grow by, from now on.
void LimitGrowth(size_t bytes) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(3);
  std::fclose(statm);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
  setrlimit(RLIMIT_AS, &limit);
}
#endif

// Out of memory is a failure like any other at the C boundary: the commit returns 0 and the
// engine, the staged edits and Veltra.idx stay as they were.
TEST(Commit, RunningOutOfMemoryCommitsNothingAndKeepsTheEdits) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs an address space limit (RLIMIT_AS), which Windows does not have";
#else
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  EditSession s;
  ASSERT_TRUE(s.Stage(UnitText(Word("鱼")), VELTRA_OP_APPEND));
  ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
  const std::string image = ReadFile("Veltra.idx");
  EXPECT_EXIT(
      {
        const Image* before = Engine().image();
        rlimit unlimited{};
        getrlimit(RLIMIT_AS, &unlimited);
        LimitGrowth(256 * 1024);
        const int32_t count = VCommitUpdatedUnit();
        setrlimit(RLIMIT_AS, &unlimited);
        const bool kept = count == 0 && Engine().image() == before &&
                          Engine().Edits().unit_count() == 2 && ReadFile("Veltra.idx") == image;
        std::_Exit(kept && VCommitUpdatedUnit() == 8 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace veltra
