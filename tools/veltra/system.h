// system.h: everything the host asks of the operating system, in one small layer.
//
// The rest of the host knows no system calls: it asks here for the executable's folder, the
// working directory, terminals, temporary folders, signals, random bytes and the pipe that
// takes what the library prints while the web server's threads call it. Otherwise what the
// library prints is caught by the tools' shared LibraryOutput (common/library_output.h).
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace veltra_host::sys {

// The folder that holds the running executable; empty when the system cannot tell.
std::filesystem::path ExecutableDir();

// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> Env(const char* name);

// True when the file descriptor (0, 1 or 2) is a terminal.
bool IsTerminal(int fd);

bool CanRead(const std::filesystem::path& file);
// True when file can be written: it exists and is writable, or its folder lets it be created.
bool CanWrite(const std::filesystem::path& file);

// Changes into a folder for its lifetime and back at the end. Throws InputError when the
// folder cannot be entered.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A new empty folder under the system's temporary folder, removed with everything in it when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sends standard output into a pipe until the object goes, for a host whose threads call the
// library side by side: catching each call's output in a file of its own would catch the
// other threads' output and swap the file descriptor under them. A thread of the object reads the
// pipe, so that no writer ever waits on it, and hands each whole line that no Claim waits for
// to unclaimed as it comes. Throws InputError when the pipe cannot be made.
class StdoutPipe {
 public:
  explicit StdoutPipe(std::function<void(std::string_view)> unclaimed);
  ~StdoutPipe();
  StdoutPipe(const StdoutPipe&) = delete;
  StdoutPipe& operator=(const StdoutPipe&) = delete;
  // Keeps what is written from now on for the next Collect, instead of handing it on.
  void Claim();
  // Everything written to standard output and kept since the last Collect, once all of it
  // has been read (waiting at most a second for that); ends one Claim.
  std::string Collect();

 private:
  void Read();

  std::function<void(std::string_view)> unclaimed_;
  int saved_fd_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::mutex collecting_;  // one Collect at a time: each waits for its own marker
  std::mutex mutex_;
  std::condition_variable marker_read_;
  std::string buffer_;  // read from the pipe, not yet collected
  std::string before_marker_;
  bool marker_seen_ = false;
  int claims_ = 0;               // Claims not yet collected
  bool collecting_now_ = false;  // a Collect waits for its marker
  std::thread reader_;
};

// Stops the program on SIGINT or SIGTERM: made before any other thread starts, it holds the
// two signals back in every thread, and Wait returns when one arrives (or Release is called).
class StopSignals {
 public:
  StopSignals();
  void Wait();
  void Release();
};

// Options for a server's listening socket: its port may be taken again at once after a
// restart, but never shared with another program listening on it.
void ExclusiveListeningSocket(int socket);

// n bytes from the system's random source (for secrets such as tokens). Throws InputError
// when the system has none.
std::string RandomBytes(size_t n);

// Makes the C library read and write UTF-8 characters: the user's locale when it is UTF-8,
// else C.UTF-8. The host speaks UTF-8 whatever the locale says.
void UseUtf8Locale();

// Ends the process at once with status, running no exit handlers.
[[noreturn]] void ExitNow(int status);

}  // namespace veltra_host::sys
