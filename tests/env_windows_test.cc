// env_windows_test.cc: the Windows side of the platform layer: GBK file names through the
// wide-character calls, bytes kept exactly, attributes, and the letter test.
#include <windows.h>
#undef ReplaceFile  // windows.h's name for ReplaceFileA

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/gbk.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

// The names in the current directory as the system spells them.
std::vector<std::wstring> NamesHere() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already delivered the first entry, so the body runs before the next is
  // requested.
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Sorted by code unit, since the order of the search depends on the file system.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Read(Env& env, const std::string& name) {
  std::unique_ptr<FileBuffer> file;
  // Reads at most 1 MiB. A failure comes back as text that no test writes, so the comparison fails
  // and shows why.
  if (env.ReadFile(name.c_str(), 1 << 20, &file) != FileStatus::kOk) return "(unreadable)";
  return std::string(reinterpret_cast<const char*>(file->data()), file->size());
}

TEST(WindowsEnv, GbkNamesAreTheFilesOfTheirChineseNamesAndBytesStayAsWritten) {
  test::TempDir dir;
  Env& env = Env::Default();
  // CR LF, a lone LF, a lone CR and Ctrl-Z: no text-mode translation anywhere.
  const std::string bytes("line\r\nlf\ncr\r\x1a end", 18);
  // 词典 (dictionary), and 嘰 whose second GBK byte is "\" (0x5C).
  const std::string dictionary = test::Gbk("词典.txt"), chatter = test::Gbk("嘰.idx");
  // Proves the name has the awkward second byte; a byte-wise path parser would take it for a
  // folder separator.
  ASSERT_EQ(chatter[1], '\\');
  ASSERT_EQ(env.WriteFile(dictionary.c_str(), bytes.data(), bytes.size()), FileStatus::kOk);
  ASSERT_EQ(env.ReplaceFile(chatter.c_str(), bytes.data(), bytes.size()), FileStatus::kOk);
  // Each name is one file in this directory, with no folder split off at the backslash byte.
  // U+5630 sorts before U+8BCD.
  EXPECT_EQ(NamesHere(), (std::vector<std::wstring>{L"\u5630.idx", L"\u8bcd\u5178.txt"}));
  // The length of 18 takes in the literal's closing zero byte, so a zero has to survive as well.
  EXPECT_EQ(Read(env, dictionary), bytes);
  EXPECT_EQ(Read(env, chatter), bytes);

  FileIdentity identity;
  ASSERT_TRUE(env.GetFileIdentity(chatter.c_str(), &identity));
  EXPECT_EQ(identity.size, bytes.size());
  FileStatus status = FileStatus::kCannotOpen;
  // The returned lock is a temporary and is released at the end of this statement.
  EXPECT_NE(env.LockFile(test::Gbk("词典.lock").c_str(), &status), nullptr);
  EXPECT_EQ(status, FileStatus::kOk);
}

TEST(WindowsEnv, NamesThatAreNotGbkAreRefusedAndCreateNothing) {
  test::TempDir dir;
  Env& env = Env::Default();
  // A lead byte with nothing after it, 0xFF, which starts no GBK character, and a lead byte
  // followed by 0x7F, which cannot be a second byte.
  for (const char* name : {"\x81", "a\xff\xff.idx", "\x81\x7f.idx"}) {
    std::unique_ptr<FileBuffer> file;
    FileStatus status = FileStatus::kOk;
    FileIdentity identity;
    EXPECT_EQ(env.WriteFile(name, "x", 1), FileStatus::kCannotOpen) << name;
    EXPECT_EQ(env.ReplaceFile(name, "x", 1), FileStatus::kCannotOpen) << name;
    EXPECT_EQ(env.ReadFile(name, 10, &file), FileStatus::kCannotOpen) << name;
    EXPECT_FALSE(env.GetFileIdentity(name, &identity)) << name;
    EXPECT_EQ(env.LockFile(name, &status), nullptr) << name;
    EXPECT_EQ(env.RemoveStaleTempFiles(name), 0) << name;
  }
  // No file appeared under a substitute name, and no temporary or lock file was left behind.
  EXPECT_TRUE(NamesHere().empty());
}

TEST(WindowsEnv, StaleTempFilesAreFoundBesideANameWhoseByteIsABackslash) {
  test::TempDir dir;
  Env& env = Env::Default();
  const std::string name = test::Gbk("嘰.idx");
  // The stale name repeats the whole target name, backslash byte included, so both the folder and
  // the prefix to match must be worked out by characters, not bytes.
  const std::string stale = name + "." + std::to_string(test::EndedProcessId()) + ".1.tmp";
  ASSERT_EQ(env.WriteFile(stale.c_str(), "x", 1), FileStatus::kOk);
  ASSERT_EQ(env.WriteFile(name.c_str(), "image", 5), FileStatus::kOk);
  // Only the temporary file goes; the target beside it stays.
  EXPECT_EQ(env.RemoveStaleTempFiles(name.c_str()), 1);
  EXPECT_EQ(NamesHere(), std::vector<std::wstring>{L"\u5630.idx"});
}

TEST(WindowsEnv, ReplaceFileKeepsAttributesAndLeavesReadOnlyFilesAlone) {
  test::TempDir dir;
  Env& env = Env::Default();
  test::WriteFile("Veltra.idx", "old");
  ASSERT_TRUE(SetFileAttributesW(L"Veltra.idx", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "new", 3), FileStatus::kOk);
  EXPECT_EQ(Read(env, "Veltra.idx"), "new");
  // The replacement is a new file, so the hidden attribute has to be carried over from the old
  // one.
  EXPECT_NE(GetFileAttributesW(L"Veltra.idx") & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_TRUE(SetFileAttributesW(L"Veltra.idx", FILE_ATTRIBUTE_READONLY));
  // The new bytes can be written beside the file but not put in its place, so the old content
  // stays.
  EXPECT_EQ(env.ReplaceFile("Veltra.idx", "newer", 5), FileStatus::kCannotFinish);
  EXPECT_EQ(Read(env, "Veltra.idx"), "new");
  // The refused replacement removed its temporary file.
  EXPECT_EQ(NamesHere(), std::vector<std::wstring>{L"Veltra.idx"});
  // Windows does not delete read-only files, so the attribute is cleared before the directory is
  // given up.
  SetFileAttributesW(L"Veltra.idx", FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsEnv, TheLetterTestAgreesWithTheSystemsOnAscii) {
  // Stops below 0x80 because the system's answer above that depends on its code page.
  for (int c = 1; c < 0x80; ++c) {
    // IsCharAlphaA returns some nonzero value for a letter, not necessarily 1, hence the
    // comparison with 0.
    EXPECT_EQ(IsLetterByte(static_cast<uint8_t>(c)), IsCharAlphaA(static_cast<CHAR>(c)) != 0) << c;
  }
}

}  // namespace
}  // namespace veltra
