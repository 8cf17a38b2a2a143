// commit_conflict_test.cc: two engines on one dictionary, as two processes have: a commit never
// writes over a Veltra.idx that the other has replaced since it was loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "files/index_file_lock.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "support/process.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::ReadFile;
using test::UnitText;
using test::Word;
using test::WordsOnDisk;

// The id of the current record whose W_C (UTF-8) is wc in kb, or 0.
int32_t IdOf(const KnowledgeBase& kb, const std::string& wc) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1; id <= kb.GetRecordCount(); ++id) {
    const char* text = kb.IsCurrentId(id) ? kb.GetItem(id, VELTRA_ITEM_WC, buffer) : nullptr;
    if (text != nullptr && test::Gbk(wc) == text) return id;
  }
  return 0;
}

// Stages in kb the modify of record `from` into the test word `to`.
bool StageModify(KnowledgeBase& kb, const std::string& from, const std::string& to) {
  const std::string unit = UnitText(Word(to), IdOf(kb, from));
  return kb.SaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_MODIFY);
}

std::string Captured(int32_t* count, KnowledgeBase& kb) {
  testing::internal::CaptureStdout();
  *count = kb.CommitUpdatedUnit();
  return testing::internal::GetCapturedStdout();
}

TEST(CommitConflict, ACommitOverAnotherCommitIsRefusedAndKeepsItsEditsInEitherOrder) {
  for (const bool first_commits_first : {true, false}) {
    SCOPED_TRACE(first_commits_first ? "first engine commits first" : "second commits first");
    EditSession s;
    auto other = std::make_unique<KnowledgeBase>();
    ASSERT_TRUE(other->LoadData(nullptr, VELTRA_LOAD_ALL));
    KnowledgeBase& a = first_commits_first ? Engine() : *other;
    KnowledgeBase& b = first_commits_first ? *other : Engine();
    ASSERT_TRUE(StageModify(a, "马", "骏马"));
    ASSERT_TRUE(StageModify(b, "书", "鱼"));

    int32_t count = -1;
    EXPECT_EQ(Captured(&count, a), "");
    EXPECT_EQ(count, 7);
    const std::string written = ReadFile("Veltra.idx");
    const Image* image = b.image();
    EXPECT_EQ(Captured(&count, b), std::string("\n") + kMsgChangedByAnotherProcess);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ReadFile("Veltra.idx"), written);
    EXPECT_EQ(b.image(), image);
    EXPECT_EQ(b.Edits().unit_count(), 1);
    EXPECT_FALSE(b.IsCurrentId(6)) << "the mark of the refused modify stays";

    // Reloaded, the refused engine stages its edit again and commits both.
    ASSERT_TRUE(b.LoadData(nullptr, VELTRA_LOAD_ALL));
    EXPECT_TRUE(b.Edits().empty());
    ASSERT_TRUE(StageModify(b, "书", "鱼"));
    EXPECT_EQ(Captured(&count, b), "");
    EXPECT_EQ(count, 7);
    EXPECT_EQ(WordsOnDisk(),
              (std::vector<std::string>{"大", "工人", "花", "骏马", "人", "水", "鱼"}));
  }
}

// What replaced Veltra.idx since the load decides: a file holding the bytes loaded, or none at
// all, holds nothing a commit would lose.
TEST(CommitConflict, ACommitOverTheSameBytesOrNoFileGoesAhead) {
  const struct {
    const char* what;
    void (*Change)();
  } cases[] = {
      {"rewritten in place with the same bytes",
       [] { test::WriteFile("Veltra.idx", ReadFile("Veltra.idx")); }},
      {"replaced by a copy",
       [] {
         test::WriteFile("copy.idx", ReadFile("Veltra.idx"));
         std::filesystem::rename("copy.idx", "Veltra.idx");
       }},
      {"replaced by another commit that changed nothing",
       [] {
         auto other = std::make_unique<KnowledgeBase>();
         ASSERT_TRUE(other->LoadData(nullptr, VELTRA_LOAD_ALL));
         ASSERT_EQ(other->CommitUpdatedUnit(), 7);
       }},
      {"removed", [] { std::filesystem::remove("Veltra.idx"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditSession s;
    ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
    c.Change();
    testing::internal::CaptureStdout();
    EXPECT_EQ(VCommitUpdatedUnit(), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(WordsOnDisk(),
              (std::vector<std::string>{"大", "工人", "花", "骏马", "人", "书", "水"}));
  }
}

TEST(CommitConflict, ARecordOfTheSameSizeChangedByAnotherIsSeen) {
  EditSession s;
  auto other = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(other->LoadData(nullptr, VELTRA_LOAD_ALL));
  // A modify that keeps every length: the other image has the same size, only its bytes differ.
  test::Entry same_size = Word("书");
  same_size.ec = "两本书";
  const std::string unit = UnitText(same_size, IdOf(*other, "书"));
  ASSERT_TRUE(
      other->SaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_MODIFY));
  const size_t size = ReadFile("Veltra.idx").size();
  ASSERT_EQ(other->CommitUpdatedUnit(), 7);
  ASSERT_EQ(ReadFile("Veltra.idx").size(), size);

  ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
  testing::internal::CaptureStdout();
  EXPECT_EQ(VCommitUpdatedUnit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("\n") + kMsgChangedByAnotherProcess);
  EXPECT_EQ(Engine().Edits().unit_count(), 1);
}

TEST(CommitConflict, TemporaryFilesOfAnEndedCommitAreRemovedByTheNext) {
  EditSession s;
  const std::string stale = "Veltra.idx." + std::to_string(test::EndedProcessId()) + ".0.tmp";
  const std::string running = "Veltra.idx." + std::to_string(test::ThisProcessId()) + ".999.tmp";
  test::WriteFile(stale, "half an image");
  test::WriteFile(running, "being written");
  ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));
  EXPECT_EQ(VCommitUpdatedUnit(), 7);
  EXPECT_FALSE(test::FileExists(stale));
  EXPECT_TRUE(test::FileExists(running)) << "a file of a running process is never touched";
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 7);
}

}  // namespace
}  // namespace veltra
