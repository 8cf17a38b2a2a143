// commit_faults_posix_test.cc: commits that meet a fault of the system: a folder they may not
// write, a full disk, a process killed halfway. Afterwards Veltra.idx is always the old image or
// the new one, byte for byte, the staged edits of a refused commit are still there, and nothing
// is left behind that a later commit trips over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/child_process_posix.h"
#include "support/edit_session.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::ReadFile;
using test::UnitText;
using test::Word;

// Runs body in a child process, its standard output going to out.txt; the child's exit status
// (0 for success), or -1 when it did not exit.
int InChild(const std::function<int()>& body) {
  return test::ChildProcess([&](test::ChildProcess&) {
           return std::freopen("out.txt", "wb", stdout) == nullptr ? 90 : body();
         })
      .Wait();
}

std::vector<std::string> TempFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  return names;
}

// Stages the modify of 马 into 骏马 and an append of 鱼 in the loaded seven words.
bool StageEdits() {
  const std::string modify = UnitText(Word("骏马"), 4), append = UnitText(Word("鱼"));
  return VSaveTempUnit(modify.data(), static_cast<uint16_t>(modify.size()), VELTRA_OP_MODIFY) &&
         VSaveTempUnit(append.data(), static_cast<uint16_t>(append.size()), VELTRA_OP_APPEND);
}

// A commit that fails must return 0, print message and keep its two units; after fix() it
// must go through. Exit codes say which step broke.
int RefusedThenCommitted(const char* message, const std::function<bool()>& fix) {
  if (VInitial(nullptr, VELTRA_LOAD_ALL) != 7 || !StageEdits()) return 10;
  const std::string image = ReadFile("Veltra.idx");
  if (VCommitUpdatedUnit() != 0) return 11;
  std::fflush(stdout);
  if (ReadFile("out.txt") != message) return 12;
  if (Engine().Edits().unit_count() != 2 || ReadFile("Veltra.idx") != image) return 13;
  if (!TempFilesIn(".").empty()) return 14;
  if (!fix()) return 15;
  return VCommitUpdatedUnit() == 8 ? 0 : 16;
}

// Root may write anywhere, whatever the permission bits say, so a test run as root gives the
// folder to nobody and the child becomes nobody before it takes the write permission away.
constexpr uid_t kNobody = 65534;

void GiveAwayIfRoot(const std::string& dir) {
  if (geteuid() != 0) return;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
}

bool BecomeTheOwner() {
  if (geteuid() != 0) return true;
  return setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
}

TEST(CommitFaults, AFolderItMayNotWriteCommitsNothingAndKeepsTheEdits) {
  const struct {
    const char* what;
    bool lock_file_exists;  // left by an earlier commit
    const char* message;
  } cases[] = {
      {"no lock file yet", false, "\nCan't open Veltra.idx.lock."},
      {"a lock file from before", true, "\nCan't open Veltra.idx."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditSession s;
    if (c.lock_file_exists) test::WriteFile("Veltra.idx.lock", "");
    GiveAwayIfRoot(std::filesystem::current_path().string());
    const int code = InChild([&] {
      if (!BecomeTheOwner()) return 80;
      if (chmod(".", 0555) != 0 || access(".", W_OK) == 0) return 81;
      return RefusedThenCommitted(c.message, [] { return chmod(".", 0755) == 0; });
    });
    if (code == 80) GTEST_SKIP() << "this process may not give up root (setuid refused)";
    EXPECT_EQ(code, 0) << "step " << code << " of the child; it printed: " << ReadFile("out.txt");
  }
}

// The disk fills up while the new image is written (a file size limit stands for it): the
// temporary file goes, Veltra.idx stays whole.
TEST(CommitFaults, AFullDiskCommitsNothingAndKeepsTheEdits) {
  EditSession s;
  const int code = InChild([] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending us
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full{64 * 1024, limit.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 80;
    return RefusedThenCommitted("\nCan't close file.",
                                [&] { return setrlimit(RLIMIT_FSIZE, &limit) == 0; });
  });
  EXPECT_EQ(code, 0) << "step " << code << " of the child; it printed: " << ReadFile("out.txt");
}

// A child that loads, stages, says so, and commits when told; killed at some moment of that.
class CommittingChild {
 public:
  CommittingChild()
      : child_([](test::ChildProcess& self) {
          if (std::freopen("/dev/null", "wb", stdout) == nullptr) return 2;
          const bool staged = VInitial(nullptr, VELTRA_LOAD_ALL) == 7 && StageEdits();
          if (!self.Send(staged ? 'r' : 'x') || self.Receive() != 'g') return 3;
          return VCommitUpdatedUnit() == 8 ? 0 : 4;
        }) {}
  bool Ready() { return child_.Receive() == 'r'; }
  void Go() { child_.Send('g'); }
  // Waits for the commit to end; true when it succeeded.
  bool Finish() { return child_.Wait() == 0; }
  // SIGKILL after delay; true when the child had already finished its commit.
  bool KillAfter(std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    return child_.Kill() == 0;
  }

 private:
  test::ChildProcess child_;
};

// Kills a committing child at random moments, spread over the time a commit takes, many
// times over. Every time, Veltra.idx is the old image or the new one and loads; and the next
// commit in the folder, by another process, goes through and leaves no temporary file.
TEST(CommitFaults, ACommitKilledAtAnyMomentLeavesTheOldImageOrTheNew) {
  EditSession s;
  const std::string old_image = ReadFile("Veltra.idx");
  // The new image, and how long a commit takes from the word go to its end.
  auto started = std::chrono::steady_clock::now();
  {
    CommittingChild child;
    ASSERT_TRUE(child.Ready());
    started = std::chrono::steady_clock::now();
    child.Go();
    ASSERT_TRUE(child.Finish());
  }
  const auto commit_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string new_image = ReadFile("Veltra.idx");
  ASSERT_NE(new_image, old_image);

  const char* rounds_text = std::getenv("VELTRA_KILL_ROUNDS");
  const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 150;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int64_t> moment(0, commit_time.count());
  int old_seen = 0, new_seen = 0, temp_left = 0, finished = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::WriteFile("Veltra.idx", old_image);
    {
      CommittingChild child;
      ASSERT_TRUE(child.Ready());
      child.Go();
      finished += child.KillAfter(std::chrono::microseconds(moment(random))) ? 1 : 0;
    }
    const std::string now = ReadFile("Veltra.idx");
    ASSERT_TRUE(now == old_image || now == new_image)
        << "a Veltra.idx of " << now.size() << " bytes is neither image";
    (now == old_image ? old_seen : new_seen) += 1;
    temp_left += TempFilesIn(".").empty() ? 0 : 1;
    // Another engine, as the next process would: it loads the file and commits over it.
    auto next = std::make_unique<KnowledgeBase>();
    ASSERT_TRUE(next->LoadData(nullptr, VELTRA_LOAD_ALL));
    ASSERT_EQ(next->GetRecordCount(), now == old_image ? 7 : 8);
    ASSERT_EQ(next->CommitUpdatedUnit(), next->GetRecordCount());
    ASSERT_EQ(TempFilesIn("."), std::vector<std::string>{});
  }
  std::printf(
      "%d kills over %lld us of commit: %d left the old image, %d the new one (%d after the "
      "commit had ended), %d a temporary file that the next commit removed\n",
      rounds, static_cast<long long>(commit_time.count()), old_seen, new_seen, finished, temp_left);
}

}  // namespace
}  // namespace veltra
