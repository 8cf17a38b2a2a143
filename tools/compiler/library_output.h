// library_output.h: the library's own messages, caught and passed on to people in UTF-8.
//
// The library prints its messages (GBK, such as its "name not found" message) on standard
// output. While a LibraryOutput lives, standard output goes to a temporary file instead;
// whatever arrived there is converted to UTF-8 and written to the real standard output when
// Drain() runs, when the LibraryOutput goes, and when the process exits (a fatal library error
// ends it from inside a call). Each drained piece ends with a newline of its own.
#pragma once

#include <cstdio>

namespace veltra::compiler {

class LibraryOutput {
 public:
  LibraryOutput();
  ~LibraryOutput();
  LibraryOutput(const LibraryOutput&) = delete;
  LibraryOutput& operator=(const LibraryOutput&) = delete;

  // Passes on what the library printed so far, so that it shows before the tool's next
  // message. Does nothing when no LibraryOutput lives.
  static void DrainActive();

 private:
  void Drain();
  void Stop();
  static void DrainAtExit();

  std::FILE* caught_ = nullptr;  // the temporary file standard output points at
  int saved_ = -1;               // the real standard output
  long drained_ = 0;             // bytes of caught_ passed on so far
};

}  // namespace veltra::compiler
