// diagnostics.cc: printing the tools' messages.
#include "compiler/diagnostics.h"

#include "common/gbk_text.h"
#include "common/library_output.h"

namespace veltra::compiler {

namespace {

std::string Where(const std::string& file, int line, int column) {
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line);
  if (line > 0 && column > 0) where += ":" + std::to_string(column);
  return where;
}

// Messages quote the sources' GBK text; people read UTF-8. A file name is the system's own
// and printed as it is. What the library printed before comes first, as it happened first.
void Print(std::FILE* out, const std::string& where, const char* kind, const std::string& message) {
  tools::LibraryOutput::ShowActive();
  std::fprintf(out, "%s%s%s\n", where.c_str(), kind, tools::GbkToUtf8(message).c_str());
  std::fflush(out);
}

}  // namespace

void Diagnostics::Error(const std::string& file, int line, int column, const std::string& message) {
  ++errors_;
  if (errors_ > limit_) return;
  Print(out_, Where(file, line, column), ": error: ", message);
}

void Diagnostics::Warning(const std::string& file, int line, const std::string& message) {
  Print(out_, Where(file, line, 0), ": warning: ", message);
}

void Diagnostics::Note(const std::string& message) {
  if (quiet_) return;
  Print(out_, "", "", message);
}

void Diagnostics::Finish() {
  if (errors_ > limit_) {
    Print(out_, "", "", std::to_string(errors_ - limit_) + " more errors not shown");
  }
}

}  // namespace veltra::compiler
