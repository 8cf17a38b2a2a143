// library_output.cc: redirecting standard output to a temporary file and converting it.
#include "common/library_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/gbk_text.h"

namespace veltra::tools {

namespace {

// Set only by a constructor whose redirection succeeded and cleared by Stop, so at most one object
// redirects at a time.
LibraryOutput* active = nullptr;
void (*at_fatal_exit)() = nullptr;

}  // namespace

LibraryOutput::LibraryOutput(Show show) : show_(show) {
  if (active != nullptr) return;  // the outer one catches everything already
  // Text still buffered from before must reach the real output now, or it would land in the file
  // and be shown as a library message.
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return;  // cannot catch: the library's messages show as they are
  // The duplicate keeps the temporary file open after fclose.
  caught_ = dup(fileno(file));
  std::fclose(file);
  saved_ = dup(STDOUT_FILENO);
  if (caught_ < 0 || saved_ < 0 || dup2(caught_, STDOUT_FILENO) < 0) {
    if (caught_ >= 0) close(caught_);
    if (saved_ >= 0) close(saved_);
    caught_ = saved_ = -1;
    return;
  }
  owner_ = true;
  active = this;
  static const bool registered = std::atexit(AtExit) == 0;
  (void)registered;
}

LibraryOutput::~LibraryOutput() {
  const MessageLines lines = Take();
  if (!lines.empty()) show_(lines);
}

MessageLines LibraryOutput::Take() {
  if (!owner_) return {};
  return MessageLinesOf(Stop());
}

void LibraryOutput::ShowActive() {
  if (active == nullptr) return;
  const MessageLines lines = MessageLinesOf(active->TakeNew());
  if (lines.empty()) return;
  std::fflush(stdout);
  dup2(active->saved_, STDOUT_FILENO);
  active->show_(lines);
  // Flushed before the switch back, or the lines just shown would be caught again.
  std::fflush(stdout);
  dup2(active->caught_, STDOUT_FILENO);
}

void LibraryOutput::SetAtFatalExit(void (*after)()) { at_fatal_exit = after; }

std::string LibraryOutput::TakeNew() {
  std::fflush(stdout);
  // Standard output and caught_ share one file offset: the end of what was printed.
  const off_t end = lseek(caught_, 0, SEEK_CUR);
  if (end <= taken_) return {};
  std::string bytes(static_cast<size_t>(end - taken_), '\0');
  // pread leaves the shared offset at the end, so later prints still append. With taken_ 10 and
  // end 25 it reads 15 bytes from offset 10.
  const ssize_t got = pread(caught_, bytes.data(), bytes.size(), taken_);
  if (got <= 0) return {};
  bytes.resize(static_cast<size_t>(got));
  taken_ += got;
  return bytes;
}

std::string LibraryOutput::Stop() {
  // Taken first, because its flush must still go to the file.
  std::string rest = TakeNew();
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  close(caught_);
  saved_ = caught_ = -1;
  owner_ = false;
  active = nullptr;
  return rest;
}

// On an ordinary exit with none living, neither show_ nor the at_fatal_exit function runs.
void LibraryOutput::AtExit() {
  if (active == nullptr) return;
  LibraryOutput* output = active;
  const MessageLines lines = output->Take();
  if (!lines.empty()) output->show_(lines);
  if (at_fatal_exit != nullptr) at_fatal_exit();
}

// For "\nab \r\n" the first cut is empty and skipped, the second is trimmed to "ab", giving one
// line.
MessageLines MessageLinesOf(std::string_view gbk) {
  MessageLines lines;
  while (!gbk.empty()) {
    size_t end = gbk.find('\n');
    if (end == std::string_view::npos) end = gbk.size();
    std::string_view line = gbk.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(GbkToUtf8(line));
    // A last line without a newline has nothing after it to skip.
    gbk.remove_prefix(end == gbk.size() ? end : end + 1);
  }
  return lines;
}

}  // namespace veltra::tools
