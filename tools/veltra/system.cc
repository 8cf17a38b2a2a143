// system.cc: the POSIX side of the host's system layer.
#include "system.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "errors.h"

namespace veltra_host::sys {

namespace fs = std::filesystem;

fs::path ExecutableDir() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool CanRead(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && access(file.c_str(), R_OK) == 0;
}

bool CanWrite(const fs::path& file) {
  std::error_code error;
  if (fs::exists(file, error)) return access(file.c_str(), W_OK) == 0;
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) {
  std::error_code error;
  previous_ = fs::current_path(error);
  if (error) throw InputError("cannot tell the current folder: " + error.message());
  fs::current_path(dir, error);
  if (error) throw InputError("cannot enter " + dir.string() + ": " + error.message());
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code error;
  fs::current_path(previous_, error);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "veltra-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw InputError("cannot make a temporary folder in " + fs::temp_directory_path().string());
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

void UseUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    return;
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

void ExitNow(int status) { _exit(status); }

}  // namespace veltra_host::sys
