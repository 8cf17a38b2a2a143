// temp_dir.h: a fresh temporary directory that is the current directory while it lives.
//
// The library reads and writes its files in the current directory, so every test that
// touches files works inside one of these. Where death tests run in a new process that goes
// through the test again from its start (Windows has no fork), the child's TempDir is the
// parent's, so the files the child writes are where the parent looks for them.
#pragma once

#include <string>

namespace veltra::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Path of a file inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
  std::string outer_;  // the directory a death test child would have been given before this
  bool owned_ = true;
};

// Whole-file helpers.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace veltra::test
