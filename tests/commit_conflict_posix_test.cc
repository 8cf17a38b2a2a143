// commit_conflict_posix_test.cc: two processes editing one dictionary, as two editor windows
// do: whichever order their commits come in, and when they come at the same moment, no
// committed edit is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "files/index_file_lock.h"
#include "support/child_process_posix.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::ReadFile;
using test::WordsOnDisk;

// The id of the record whose W_C (UTF-8) is wc, among the seven words loaded.
int32_t IdOf(const std::string& wc) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  for (uint32_t id = 1; id <= 7; ++id) {
    const char* text = VGetItem(id, VELTRA_ITEM_WC, buffer);
    if (text != nullptr && test::Gbk(wc) == text) return static_cast<int32_t>(id);
  }
  return 0;
}

// A child process that loads the dictionary, stages the modify of record `from` into the test
// word `to`, says so, and commits when told; it reports the commit's result and prints what the
// library printed into its own file.
class Editor {
 public:
  Editor(const std::string& from, const std::string& to, const std::string& output)
      : child_([=](test::ChildProcess& self) {
          if (std::freopen(output.c_str(), "wb", stdout) == nullptr) return 2;
          const std::string unit = test::UnitText(test::Word(to), IdOf(from));
          const bool staged =
              VInitial(nullptr, VELTRA_LOAD_ALL) == 7 &&
              VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_MODIFY);
          if (!self.Send(staged ? 'r' : 'x') || self.Receive() != 'g') return 3;
          const int32_t count = VCommitUpdatedUnit();
          // The staged edit must outlive a refused commit.
          const bool kept = count > 0 || Engine().Edits().unit_count() == 1;
          return self.Send(static_cast<char>(count)) && self.Send(kept ? 'k' : 'l') ? 0 : 4;
        }) {}

  // Waits until the child has loaded and staged.
  bool Ready() { return child_.Receive() == 'r'; }
  void Go() { child_.Send('g'); }
  // The record count the commit returned. *kept: the staged edit was still there after a
  // refused commit.
  int Result(bool* kept) {
    const int count = child_.Receive();
    *kept = child_.Receive() == 'k';
    return count;
  }

 private:
  test::ChildProcess child_;
};

const std::vector<std::string> kWithSteed = {"大", "工人", "花", "骏马", "人", "书", "水"};
const std::vector<std::string> kWithFish = {"大", "工人", "花", "马", "人", "水", "鱼"};
const std::string kRefused = std::string("\n") + kMsgChangedByAnotherProcess;

TEST(CommitConflictBetweenProcesses, TheLaterCommitIsRefusedInEitherOrder) {
  for (const bool steed_first : {true, false}) {
    SCOPED_TRACE(steed_first ? "the steed commits first" : "the fish commits first");
    EditSession s;
    Editor steed("马", "骏马", "steed.txt"), fish("书", "鱼", "fish.txt");
    ASSERT_TRUE(steed.Ready());
    ASSERT_TRUE(fish.Ready());
    Editor& first = steed_first ? steed : fish;
    Editor& second = steed_first ? fish : steed;
    bool kept = false;
    first.Go();
    EXPECT_EQ(first.Result(&kept), 7);
    second.Go();
    EXPECT_EQ(second.Result(&kept), 0);
    EXPECT_TRUE(kept);
    EXPECT_EQ(ReadFile(steed_first ? "steed.txt" : "fish.txt"), "");
    EXPECT_EQ(ReadFile(steed_first ? "fish.txt" : "steed.txt"), kRefused);
    EXPECT_EQ(WordsOnDisk(), steed_first ? kWithSteed : kWithFish);
  }
}

// Two commits told to start together: the lock lets one write, and the other then sees its
// file and refuses, every time; the file always holds the edit of the one that returned the
// count. Without the lock both would pass the check and one edit would vanish.
TEST(CommitConflictBetweenProcesses, CommitsAtTheSameMomentAreSerialized) {
  EditSession s;
  const std::string original = ReadFile("Veltra.idx");
  int steed_won = 0, fish_won = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::WriteFile("Veltra.idx", original);
    Editor steed("马", "骏马", "steed.txt"), fish("书", "鱼", "fish.txt");
    ASSERT_TRUE(steed.Ready());
    ASSERT_TRUE(fish.Ready());
    steed.Go();
    fish.Go();
    bool steed_kept = false, fish_kept = false;
    const int steed_count = steed.Result(&steed_kept), fish_count = fish.Result(&fish_kept);
    ASSERT_TRUE((steed_count == 7 && fish_count == 0) || (steed_count == 0 && fish_count == 7))
        << steed_count << " " << fish_count;
    EXPECT_TRUE(steed_kept && fish_kept);
    EXPECT_EQ(ReadFile(steed_count == 7 ? "fish.txt" : "steed.txt"), kRefused);
    EXPECT_EQ(WordsOnDisk(), steed_count == 7 ? kWithSteed : kWithFish);
    (steed_count == 7 ? steed_won : fish_won) += 1;
  }
  std::printf("the steed's commit won %d rounds, the fish's %d\n", steed_won, fish_won);
}

}  // namespace
}  // namespace veltra
