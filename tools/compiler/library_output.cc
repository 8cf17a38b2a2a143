// library_output.cc: redirecting standard output to a temporary file and converting it.
#include "compiler/library_output.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "compiler/text_encoding.h"

namespace veltra::compiler {

namespace {

LibraryOutput* active = nullptr;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;  // nowhere left to tell anyone
    done += static_cast<size_t>(n);
  }
}

}  // namespace

LibraryOutput::LibraryOutput() {
  if (active != nullptr) return;  // the outer one catches everything already
  std::fflush(stdout);
  caught_ = std::tmpfile();
  if (caught_ != nullptr) saved_ = dup(STDOUT_FILENO);
  if (saved_ < 0 || dup2(fileno(caught_), STDOUT_FILENO) < 0) {
    // Cannot catch: the library's messages then reach standard output as they are.
    if (saved_ >= 0) close(saved_);
    if (caught_ != nullptr) std::fclose(caught_);
    caught_ = nullptr;
    saved_ = -1;
    return;
  }
  active = this;
  static const bool registered = std::atexit(DrainAtExit) == 0;
  (void)registered;
}

LibraryOutput::~LibraryOutput() {
  if (active == this) Stop();
}

void LibraryOutput::DrainActive() {
  if (active != nullptr) active->Drain();
}

void LibraryOutput::DrainAtExit() {
  if (active != nullptr) active->Stop();
}

void LibraryOutput::Drain() {
  std::fflush(stdout);
  // Standard output and caught_ share one file offset: the end of what was printed.
  const off_t end = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  if (end <= drained_) return;
  std::string bytes(static_cast<size_t>(end - drained_), '\0');
  const ssize_t got = pread(fileno(caught_), bytes.data(), bytes.size(), drained_);
  if (got <= 0) return;
  bytes.resize(static_cast<size_t>(got));
  drained_ += got;
  // The library starts each message with a newline and ends none; a piece of its own line
  // reads better between the tool's messages.
  std::string text = GbkToUtf8(bytes);
  if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  if (text.empty()) return;
  if (text.back() != '\n') text += '\n';
  WriteAll(saved_, text);
}

void LibraryOutput::Stop() {
  Drain();
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  std::fclose(caught_);
  caught_ = nullptr;
  saved_ = -1;
  active = nullptr;
}

}  // namespace veltra::compiler
