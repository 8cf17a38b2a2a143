// system.cc: the POSIX side of the host's system layer.
#include "system.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "errors.h"

namespace veltra_host::sys {

namespace fs = std::filesystem;

// Wraps the system calls the host needs, turning failures that matter into InputError and the rest
// into plain results. The largest part is StdoutPipe: library output goes into a pipe, its reader
// thread gathers it in a buffer, and Collect writes a marker behind the output to learn when
// everything before it has been read. Claim comes before the library call and Collect after it.
// StopSignals must be made before other threads start, because a new thread takes over the signal
// mask of the one that made it.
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
  // An existing file is judged by its own permissions. For a new one the folder counts, and a bare
  // name such as out.txt means the current folder.
  if (fs::exists(file, error)) return access(file.c_str(), W_OK) == 0;
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) {
  std::error_code error;
  // Remembered before the change. If either step throws, the folder is still the old one, and no
  // destructor runs to restore it.
  previous_ = fs::current_path(error);
  if (error) throw InputError("cannot tell the current folder: " + error.message());
  fs::current_path(dir, error);
  if (error) throw InputError("cannot enter " + dir.string() + ": " + error.message());
}

WorkingDirectory::~WorkingDirectory() {
  // The overload with an error code does not throw, as a destructor must not.
  std::error_code error;
  fs::current_path(previous_, error);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "veltra-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern, so path_ is taken from it only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw InputError("cannot make a temporary folder in " + fs::temp_directory_path().string());
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

namespace {

// Written by Collect and found by the reader: the library prints GBK text, which never holds
// these control bytes.
constexpr char kMarker[] = "\x1e\x1fveltra-collect\x1f\x1e";
// Leaves out the closing zero byte: the marker is 18 bytes long.
constexpr size_t kMarkerLength = sizeof kMarker - 1;

}  // namespace

StdoutPipe::StdoutPipe(std::function<void(std::string_view)> unclaimed)
    : unclaimed_(std::move(unclaimed)) {
  int fds[2];
  // Text still in the buffers belongs to the real output, so it must leave before the descriptor
  // is swapped.
  std::cout.flush();
  std::fflush(stdout);
  if (pipe(fds) != 0) throw InputError("cannot make a pipe for the library's messages");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  saved_fd_ = dup(STDOUT_FILENO);
  if (saved_fd_ < 0 || dup2(write_fd_, STDOUT_FILENO) < 0) {
    // The destructor does not run when the constructor throws, so the descriptors are closed here.
    for (int fd : {read_fd_, write_fd_, saved_fd_}) {
      if (fd >= 0) close(fd);
    }
    throw InputError("cannot send standard output into a pipe");
  }
  reader_ = std::thread([this] { Read(); });
}

StdoutPipe::~StdoutPipe() {
  std::cout.flush();
  std::fflush(stdout);
  // The reader ends at the end of the pipe: once no descriptor writes into it.
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  // This is the other writing end. Left open, it would keep read from seeing the end of the pipe,
  // and join would wait forever.
  close(write_fd_);
  reader_.join();
  close(read_fd_);
}

void StdoutPipe::Read() {
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(read_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Taken anew for each chunk and never held during read, so Claim and Collect can get in while
    // the reader waits for output.
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_.append(chunk, static_cast<size_t>(n));
    // The whole buffer is searched, not just the new chunk, because a marker may arrive in two
    // reads.
    const size_t marker = buffer_.find(kMarker, 0, kMarkerLength);
    if (marker != std::string::npos) {
      before_marker_ = buffer_.substr(0, marker);
      buffer_.erase(0, marker + kMarkerLength);
      marker_seen_ = true;
      // Ended here rather than in Collect, so that text behind the marker can be handed on in this
      // same pass.
      collecting_now_ = false;
      marker_read_.notify_all();
    }
    const size_t end = buffer_.rfind('\n');
    if (claims_ == 0 && !collecting_now_ && end != std::string::npos) {
      // Runs with mutex_ held, so unclaimed must not call Claim or Collect. Of "one\ntw" it gets
      // "one\n", and "tw" waits for the rest of its line.
      unclaimed_(std::string_view(buffer_).substr(0, end + 1));
      buffer_.erase(0, end + 1);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (claims_ == 0 && !collecting_now_ && !buffer_.empty()) {
    unclaimed_(buffer_);
    buffer_.clear();
  }
  // No marker can come any more; this wakes a Collect that still waits for one.
  marker_seen_ = true;
  marker_read_.notify_all();
}

void StdoutPipe::Claim() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++claims_;
}

std::string StdoutPipe::Collect() {
  std::lock_guard<std::mutex> one_at_a_time(collecting_);
  // Buffered text must enter the pipe ahead of the marker to count as this Collect's.
  std::cout.flush();
  std::fflush(stdout);
  std::unique_lock<std::mutex> lock(mutex_);
  marker_seen_ = false;
  // What comes before the marker is this Collect's, even once no Claim is left.
  collecting_now_ = true;
  if (claims_ > 0) --claims_;
  // The write may wait for room in a full pipe, and the reader needs this mutex to empty it.
  // Holding it here could lock both up.
  lock.unlock();
  // One write of a few bytes into a pipe is never split by another writer's.
  const bool written =
      write(STDOUT_FILENO, kMarker, kMarkerLength) == static_cast<ssize_t>(kMarkerLength);
  lock.lock();
  if (!written) {
    collecting_now_ = false;
    return "";
  }
  if (!marker_read_.wait_for(lock, std::chrono::seconds(1), [this] { return marker_seen_; })) {
    collecting_now_ = false;
    std::string partial = std::move(buffer_);
    buffer_.clear();
    return partial;
  }
  return std::move(before_marker_);
}

StopSignals::StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked signals stay pending until sigwait takes them, instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void StopSignals::Wait() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  int received = 0;
  while (sigwait(&signals, &received) != 0) {
  }
}

// Sends the process a real SIGTERM, so Wait returns the same way as for one from outside. Being
// blocked, it stays pending if Wait has not begun yet.
void StopSignals::Release() { kill(getpid(), SIGTERM); }

void ExclusiveListeningSocket(int socket) {
  int yes = 1;
  // On Linux this lets a restart bind while old connections linger in TIME_WAIT, yet the bind
  // still fails while another socket listens. SO_REUSEPORT would permit that sharing.
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string RandomBytes(size_t n) {
  std::string bytes(n, '\0');
  size_t done = 0;
  while (done < n) {
    const ssize_t got = getrandom(bytes.data() + done, n - done, 0);
    // A signal may interrupt the call, or leave it with fewer bytes than asked for, so the loop
    // goes on from done.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw InputError("the system gives no random bytes");
    done += static_cast<size_t>(got);
  }
  return bytes;
}

void UseUtf8Locale() {
  // nl_langinfo describes the locale in force, so setlocale has to come first.
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    return;
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Buffered output is not flushed either; a caller that wants it must flush first.
void ExitNow(int status) { _exit(status); }

}  // namespace veltra_host::sys
