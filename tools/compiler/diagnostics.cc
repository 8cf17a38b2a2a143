// diagnostics.cc: printing the tools' messages.
#include "compiler/diagnostics.h"

namespace veltra::compiler {

namespace {

std::string Where(const std::string& file, int line, int column) {
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line);
  if (line > 0 && column > 0) where += ":" + std::to_string(column);
  return where;
}

}  // namespace

void Diagnostics::Error(const std::string& file, int line, int column, const std::string& message) {
  ++errors_;
  if (errors_ > limit_) return;
  std::fprintf(out_, "%s: error: %s\n", Where(file, line, column).c_str(), message.c_str());
  std::fflush(out_);
}

void Diagnostics::Warning(const std::string& file, int line, const std::string& message) {
  std::fprintf(out_, "%s: warning: %s\n", Where(file, line, 0).c_str(), message.c_str());
  std::fflush(out_);
}

void Diagnostics::Note(const std::string& message) {
  if (quiet_) return;
  std::fprintf(out_, "%s\n", message.c_str());
  std::fflush(out_);
}

void Diagnostics::Finish() {
  if (errors_ > limit_) {
    std::fprintf(out_, "%d more errors not shown\n", errors_ - limit_);
    std::fflush(out_);
  }
}

}  // namespace veltra::compiler
