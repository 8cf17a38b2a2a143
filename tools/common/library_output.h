// library_output.h: the library's own messages, caught and passed on to people in UTF-8.
//
// The library prints its messages (GBK, each starting with a newline) on standard output, and
// on a fatal error it ends the process from inside a call. While a LibraryOutput lives,
// standard output goes to a temporary file instead. What arrives there is cut into lines,
// converted to UTF-8 and handed to the tool's Show function: by ShowActive, when the
// LibraryOutput goes, and at exit when the library ends the process while one lives. Show
// runs with standard output restored, so it may print there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltra::tools {

using MessageLines = std::vector<std::string>;

class LibraryOutput {
 public:
  // Called only with lines to show.
  using Show = void (*)(const MessageLines& lines);

  // Inside another LibraryOutput this one catches nothing: the outer one shows everything.
  explicit LibraryOutput(Show show);
  ~LibraryOutput();
  LibraryOutput(const LibraryOutput&) = delete;
  LibraryOutput& operator=(const LibraryOutput&) = delete;

  // Stops catching and returns the lines not shown yet, without showing them.
  MessageLines Take();

  // Shows what the living LibraryOutput has caught so far, and goes on catching. Does
  // nothing when none lives.
  static void ShowActive();

  // What the tool does at exit after the lines are shown, when the process ends while a
  // LibraryOutput lives (the library ended it). The last one set counts.
  static void SetAtFatalExit(void (*after)());

 private:
  std::string TakeNew();  // the bytes printed since the last take
  std::string Stop();     // restores standard output; the bytes not taken yet
  static void AtExit();

  Show show_;
  bool owner_ = false;
  int saved_ = -1;   // the real standard output
  int caught_ = -1;  // the temporary file standard output points at
  long taken_ = 0;   // bytes of the file passed on so far
};

// The library's messages in GBK as lines of UTF-8: cut at line ends, trailing carriage returns
// and spaces dropped, empty lines left out.
MessageLines MessageLinesOf(std::string_view gbk);

}  // namespace veltra::tools
