// env_test.cc: the platform layer's files, atomic replacement, stale temporary files and locks.
#include "platform/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

using test::ReadFile;
using test::WriteFile;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Env, ReadsWholeFilesAndRefusesLongerOnes) {
  test::TempDir dir;
  Env& env = Env::Default();
  // The explicit length 4 keeps the zero byte, which would otherwise end the string.
  const std::string bytes = std::string("\xc8\xcb\0|", 4) + std::string(70000, 'x');
  WriteFile("data", bytes);
  std::unique_ptr<FileBuffer> file;
  // The limit is inclusive: a file of exactly that many bytes is read, and one byte less gives
  // kTooLong below.
  ASSERT_EQ(env.ReadFile("data", bytes.size(), &file), FileStatus::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->data()), file->size()), bytes);

  std::unique_ptr<FileBuffer> none;
  EXPECT_EQ(env.ReadFile("data", bytes.size() - 1, &none), FileStatus::kTooLong);
  EXPECT_EQ(env.ReadFile("missing", 100, &none), FileStatus::kCannotOpen);
  // Neither failure put a buffer into the pointer.
  EXPECT_EQ(none, nullptr);

  WriteFile("empty", "");
  ASSERT_EQ(env.ReadFile("empty", 0, &file), FileStatus::kOk);
  EXPECT_EQ(file->size(), 0u);
}

// A loaded dictionary outlives whatever another program does to its file: the bytes read stay
// whole and readable when the file is truncated in place and written over. Both sizes: small
// files and large ones are held differently.
TEST(Env, ReadBytesSurviveTheFileTruncatedInPlace) {
  test::TempDir dir;
  Env& env = Env::Default();
  // 70000 bytes and 5 MiB, one size for each way of holding.
  for (const size_t size : {size_t{70000}, size_t{5} << 20}) {
    std::string bytes(size, '\0');
    // 131 and 251 have no common factor, so the pattern repeats only every 251 bytes. That is no
    // divisor of a page size, so a zeroed or misplaced page cannot look right.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    WriteFile("data", bytes);
    std::unique_ptr<FileBuffer> file;
    ASSERT_EQ(env.ReadFile("data", size, &file), FileStatus::kOk);
    // Cuts the very file that was read, without making a new one; a buffer still tied to the file
    // would lose its bytes here.
    std::filesystem::resize_file("data", 0);
    WriteFile("data", "\xc8\xcb");  // rewritten through its name, shorter
    ASSERT_EQ(file->size(), size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->data()), file->size()), bytes);
  }
}

TEST(Env, WriteFileTruncatesAndReportsWhatFailed) {
  test::TempDir dir;
  Env& env = Env::Default();
  WriteFile("out", "a longer old text");
  // The old text is longer than the new, so without truncation its tail would follow "new".
  ASSERT_EQ(env.WriteFile("out", "new", 3), FileStatus::kOk);
  EXPECT_EQ(ReadFile("out"), "new");
  EXPECT_EQ(env.WriteFile("no-such-dir/out", "x", 1), FileStatus::kCannotOpen);
}

TEST(Env, ReplaceFileLeavesOnlyTheNewFile) {
  test::TempDir dir;
  Env& env = Env::Default();
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "first", 5), FileStatus::kOk);
  EXPECT_EQ(ReadFile("Veltra.idx"), "first");
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "second", 6), FileStatus::kOk);
  EXPECT_EQ(ReadFile("Veltra.idx"), "second");
  // The second replacement went over an existing file, and no temporary file remains from either.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Veltra.idx"});

  EXPECT_EQ(env.ReplaceFile("no-such-dir/Veltra.idx", "x", 1), FileStatus::kCannotOpen);
}

TEST(Env, ReplaceFileThatCannotBeCompletedKeepsTheOldFile) {
  test::TempDir dir;
  WriteFile("Veltra.idx", "old");
  // A directory under the name: the temporary file is written but cannot take its place.
  std::filesystem::create_directory("dir.idx");
  // kCannotFinish, not kCannotOpen: writing succeeded and only the last step, taking the name,
  // failed.
  EXPECT_EQ(Env::Default().ReplaceFile("dir.idx", "new", 3), FileStatus::kCannotFinish);
  // The temporary file is gone after the failure too.
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"Veltra.idx", "dir.idx"}));
  EXPECT_EQ(ReadFile("Veltra.idx"), "old");
}

TEST(Env, StaleTempFilesOfEndedProcessesAreRemoved) {
  test::TempDir dir;
  const uint32_t ended = test::EndedProcessId();
  // 0 means no ended process could be had, and the test would prove nothing.
  ASSERT_NE(ended, 0u);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(test::ThisProcessId());
  // Temporary names have the form name.process.counter.tmp. Each entry departs from a stale one in
  // a single respect or is an ordinary file, and all must survive.
  const std::vector<std::string> kept = {
      "Veltra.idx",
      "Veltra.idx." + alive + ".0.tmp",  // this process may be writing it
      "Veltra.idx.bak",
      "Veltra.idx." + dead + ".tmp",  // not a name ReplaceFile makes
      "Other.idx." + dead + ".1.tmp",
      "Veltra.idx.XXXXXX",
  };
  for (const std::string& name : kept) WriteFile(name, "x");
  // Counters of one and of two digits, both from the ended process, so exactly two files are
  // removed.
  WriteFile("Veltra.idx." + dead + ".3.tmp", "x");
  WriteFile("Veltra.idx." + dead + ".12.tmp", "x");

  EXPECT_EQ(Env::Default().RemoveStaleTempFiles("Veltra.idx"), 2);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir.path()), expected);
  // A name with a folder looks in that folder.
  std::filesystem::create_directory("sub");
  WriteFile("sub/Veltra.idx." + dead + ".1.tmp", "x");
  EXPECT_EQ(Env::Default().RemoveStaleTempFiles("sub/Veltra.idx"), 1);
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
}

TEST(Env, LockFileExcludesOthersUntilReleased) {
  test::TempDir dir;
  // Starts as a failure, so kOk below must have been written by the call.
  FileStatus status = FileStatus::kCannotOpen;
  auto lock = Env::Default().LockFile("Veltra.lock", &status);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(status, FileStatus::kOk);
  // Asked on behalf of another holder, because the test's own hold would say nothing about
  // exclusion.
  EXPECT_FALSE(test::OtherHolderCanLock("Veltra.lock"));
  // Destroying the object is what releases the lock.
  lock.reset();
  EXPECT_TRUE(test::OtherHolderCanLock("Veltra.lock"));

  EXPECT_EQ(Env::Default().LockFile("no-such-dir/Veltra.lock", &status), nullptr);
  EXPECT_EQ(status, FileStatus::kCannotOpen);
}

TEST(Env, FileIdentityChangesWhenTheFileIsReplaced) {
  test::TempDir dir;
  Env& env = Env::Default();
  WriteFile("Veltra.idx", "same");
  FileIdentity a, b, c;
  ASSERT_TRUE(env.GetFileIdentity("Veltra.idx", &a));
  ASSERT_TRUE(env.GetFileIdentity("Veltra.idx", &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size, 4u);
  // Same bytes and same length as before, so a changed identity cannot come from the size.
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "same", 4), FileStatus::kOk);
  ASSERT_TRUE(env.GetFileIdentity("Veltra.idx", &c));
  EXPECT_NE(a, c);
  EXPECT_FALSE(env.GetFileIdentity("missing", &c));
}

TEST(Env, MakeTempDirectoryMakesANewOneEachTime) {
  test::TempDir dir;
  std::string first, second;
  ASSERT_EQ(Env::Default().MakeTempDirectory(dir.path(), ".stage.", &first), FileStatus::kOk);
  ASSERT_EQ(Env::Default().MakeTempDirectory(dir.path(), ".stage.", &second), FileStatus::kOk);
  // Same parent and same prefix, yet two different directories.
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  // rfind with position 0 looks only at the start, so this asks whether the name begins with the
  // prefix.
  EXPECT_EQ(std::filesystem::path(first).filename().string().rfind(".stage.", 0), 0u);
  EXPECT_EQ(Env::Default().MakeTempDirectory(dir.File("missing"), "x", &first),
            FileStatus::kCannotOpen);
}

TEST(Env, OnlyAsciiLettersAreLetters) {
  // Covers the bytes from 0x80 up as well, where GBK characters begin: none may pass for a letter,
  // whatever the locale says.
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsLetterByte(static_cast<uint8_t>(c)), letter) << c;
  }
}

}  // namespace
}  // namespace veltra
