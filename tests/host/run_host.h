// run_host.h: runs veltra as its users do, as a subprocess, through pipes or a terminal.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltra_test {

struct HostResult {
  int status = -1;  // the exit code, or -1 when the process did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

struct HostOptions {
  // Variables to set (a value) or to remove (nullopt) in the host's environment.
  std::map<std::string, std::optional<std::string>> env;
  std::string input;          // standard input
  std::filesystem::path cwd;  // empty: the test's own
};

// Runs the host with args (no program name) and waits for it.
HostResult RunHost(const std::vector<std::string>& args, const HostOptions& options = {});

// The host in a pseudo-terminal, driven like a person at a keyboard.
class TerminalHost {
 public:
  TerminalHost(const std::vector<std::string>& args, const HostOptions& options = {});
  ~TerminalHost();
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Type(const std::string& keys);
  // Reads until text appears (or seconds pass); returns what came up to the end of text,
  // and keeps the rest for the next call.
  std::string ReadUntil(const std::string& text, double seconds = 10);
  // Waits for the host to end; returns its exit code.
  int Wait();

 private:
  int fd_ = -1;
  int pid_ = -1;
  std::string pending_;  // read past the text a ReadUntil waited for
};

// True when text is valid UTF-8 (never GBK bytes).
bool IsUtf8(const std::string& text);

// A copy of a dictionary folder in a new temporary folder, removed at the end.
class DictionaryCopy {
 public:
  explicit DictionaryCopy(const std::filesystem::path& from);
  ~DictionaryCopy();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path root() const { return path_.parent_path(); }

 private:
  std::filesystem::path path_;
};

}  // namespace veltra_test
