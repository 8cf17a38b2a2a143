// run_host.cc: subprocesses through pipes (poll) and through a pseudo-terminal (forkpty).
#include "run_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Starts the host program either on three pipes, collecting its output until it ends, or on a
// pseudo-terminal that a test types into and reads from step by step. Both ways share ExecHost in
// the child and ExitCode in the parent. Also holds the UTF-8 check and the temporary dictionary
// copies.
extern char** environ;

namespace veltra_test {

namespace fs = std::filesystem;

namespace {

// Replaces the environment and the folder in the child, then runs the host.
[[noreturn]] void ExecHost(const std::vector<std::string>& args, const HostOptions& options) {
  // Runs in the child after the fork, so the test process keeps its own environment and folder.
  for (const auto& [name, value] : options.env) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  static std::string program = VELTRA_HOST;
  argv.push_back(program.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied from the
  // test process.
  _exit(127);
}

// -1 marks an end by signal, which no exit status can equal.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

HostResult RunHost(const std::vector<std::string>& args, const HostOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // A child that kept in[1] open would never see the end of its own input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecHost(args, options);
  }
  // While the parent holds the write ends, read can't report the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A host that exits without reading its input then makes write fail, instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  HostResult result;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  // Counts the two output pipes only, so unread input can't keep the loop going.
  int open = 2;
  while (open > 0) {
    if (poll(fds, in[1] >= 0 ? 3 : 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, n);
      } else {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n =
          write(in[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += n;
      if (n <= 0 || written == options.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = ExitCode(status);
  return result;
}

TerminalHost::TerminalHost(const std::vector<std::string>& args, const HostOptions& options) {
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 160;
  // The fixed size keeps line widths independent of the terminal the tests run in.
  pid_ = forkpty(&fd_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) ExecHost(args, options);
}

TerminalHost::~TerminalHost() {
  // Wait sets pid_ to -1, so a process already reaped is not signalled.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

void TerminalHost::Type(const std::string& keys) {
  if (write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("write to terminal");
  }
}

// Returns the output up to and including text and keeps the rest for the next call: waiting for ">
// " in "a> b" returns "a> " and leaves "b". On a timeout or a closed terminal it returns all it
// read, without text, so callers must check.
std::string TerminalHost::ReadUntil(const std::string& text, double seconds) {
  std::string read_so_far = std::move(pending_);
  pending_.clear();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (read_so_far.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd fd = {fd_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // the host closed the terminal
    read_so_far.append(buffer, n);
  }
  const size_t found = read_so_far.find(text);
  if (found != std::string::npos) {
    pending_ = read_so_far.substr(found + text.size());
    read_so_far.resize(found + text.size());
  }
  return read_so_far;
}

int TerminalHost::Wait() {
  ReadUntil("\x01never\x01", 10);  // drain until the host closes its side
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return ExitCode(status);
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE6 >> 4 is 14, so three bytes. A stray continuation byte
    // gives 0 and fails.
    const size_t length = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

DictionaryCopy::DictionaryCopy(const fs::path& from) {
  std::string pattern = (fs::temp_directory_path() / "veltra-host-test-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X's in pattern.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = fs::path(pattern) / "dict";
  fs::copy(from, path_, fs::copy_options::recursive);
}

DictionaryCopy::~DictionaryCopy() {
  std::error_code error;
  // Removes the parent, with any files tests put beside the dictionary; the error_code form
  // doesn't throw from a destructor.
  fs::remove_all(path_.parent_path(), error);
}

}  // namespace veltra_test
