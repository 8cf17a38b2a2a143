// temp_dir.cc: temporary working directories and whole-file reads and writes.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/env.h"
#include "support/process.h"

namespace veltra::test {

namespace {

// Where a TempDir tells death test children of the directory of their parent.
constexpr char kSharedDirVariable[] = "VELTRA_TEST_DIR";

std::string SharedDir() {
  const char* value = std::getenv(kSharedDirVariable);
  return value == nullptr ? "" : value;
}

}  // namespace

TempDir::TempDir() {
  outer_ = SharedDir();
  // The variable first: a TempDir made before main must not ask GoogleTest anything.
  if (!outer_.empty() && testing::internal::InDeathTestChild()) {
    path_ = outer_;
    owned_ = false;
  } else if (Env::Default().MakeTempDirectory(std::filesystem::temp_directory_path().string(),
                                              "veltra-test-", &path_) != FileStatus::kOk) {
    std::perror("cannot make a temporary directory");
    std::abort();
  }
  SetEnvironment(kSharedDirVariable, path_.c_str());
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  SetEnvironment(kSharedDirVariable, outer_.empty() ? nullptr : outer_.c_str());
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  if (owned_) std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace veltra::test
