// env_posix_test.cc: what the platform layer keeps of POSIX file permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

mode_t ModeOf(const char* name) {
  struct stat st;
  EXPECT_EQ(stat(name, &st), 0);
  // Keeps the permission, set-id and sticky bits and drops the file type.
  return st.st_mode & 07777;
}

TEST(PosixEnv, ReplaceFileGivesNewFilesTheUmaskAndKeepsTheModeOfReplacedOnes) {
  test::TempDir dir;
  Env& env = Env::Default();
  // A new file starts from 0666; taking away 027 leaves 0640.
  const mode_t mask = umask(027);
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "first", 5), FileStatus::kOk);
  // umask can be read only by setting it, so this call checks and restores at once.
  EXPECT_EQ(umask(mask), 027) << "the umask is the process's, left as it was";
  EXPECT_EQ(ModeOf("Veltra.idx"), 0640);

  // A mode unlike the 0640 above.
  chmod("Veltra.idx", 0604);
  ASSERT_EQ(env.ReplaceFile("Veltra.idx", "second", 6), FileStatus::kOk);
  EXPECT_EQ(test::ReadFile("Veltra.idx"), "second");
  EXPECT_EQ(ModeOf("Veltra.idx"), 0604);
}

}  // namespace
}  // namespace veltra
