// diagnostics.h: error and progress messages of the dictionary tools, "file:line:column: text".
//
// A message is GBK (it quotes the sources) and is printed in UTF-8. Columns count characters,
// from 1, so a column means the same in a GBK source and in the UTF-8 one it was made from.
#pragma once

#include <cstdio>
#include <string>

namespace veltra::compiler {

class Diagnostics {
 public:
  // Errors beyond limit are counted but not printed: one broken pattern in a large file
  // should not bury the first messages.
  explicit Diagnostics(std::FILE* out, int limit = 20) : out_(out), limit_(limit) {}

  // line 0 leaves out the line, column 0 the column.
  void Error(const std::string& file, int line, int column, const std::string& message);
  void Error(const std::string& file, const std::string& message) { Error(file, 0, 0, message); }
  void Warning(const std::string& file, int line, const std::string& message);
  // Prints "message" as it is, when messages are not silenced.
  void Note(const std::string& message);

  int errors() const { return errors_; }
  bool ok() const { return errors_ == 0; }
  bool full() const { return errors_ >= limit_; }
  void set_quiet(bool quiet) { quiet_ = quiet; }
  bool quiet() const { return quiet_; }
  // Says how many errors were not printed, if any.
  void Finish();

 private:
  std::FILE* out_;
  int limit_;
  int errors_ = 0;
  bool quiet_ = false;
};

}  // namespace veltra::compiler
