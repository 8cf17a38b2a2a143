// system.h: everything the host asks of the operating system, in one small layer.
//
// The rest of the host knows no system calls: it asks here for the executable's folder, the
// working directory, terminals and temporary folders. What the library prints is caught by
// the tools' shared LibraryOutput (common/library_output.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Makes the C library read and write UTF-8 characters: the user's locale when it is UTF-8,
// else C.UTF-8. The host speaks UTF-8 whatever the locale says.
void UseUtf8Locale();

// Ends the process at once with status, running no exit handlers.
[[noreturn]] void ExitNow(int status);

}  // namespace veltra_host::sys
