// measure.cc: order statistics, /proc readings and child processes (POSIX).
#include "support/measure.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace veltra::bench {
namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes.
int64_t StatusBytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(name);
  while (std::getline(status, line)) {
    // The colon must follow directly, so a longer field name that merely starts with this one does
    // not match.
    if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') {
      // stoll skips the blanks before the number and stops at the unit: "VmRSS:   2048 kB" gives
      // 2048, returned as 2097152 bytes.
      return std::stoll(line.substr(n + 1)) * 1024;
    }
  }
  // The field is absent or the file could not be read.
  return -1;
}

}  // namespace

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1. For the median of 4 values it is 2, so index 1 is returned: the lower
  // of the two middle values, not their mean. A q of 0 gives rank 0, which is taken as the
  // smallest value.
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

double Min(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

int64_t ResidentBytes() { return StatusBytes("VmRSS"); }
int64_t PeakResidentBytes() { return StatusBytes("VmHWM"); }

void ResetPeakRss() {
  // Writing 5 to clear_refs sets the peak back to the resident size now.
  std::ofstream("/proc/self/clear_refs") << "5";
}

double RunProcess(const std::vector<std::string>& args, std::string* output) {
  int pipe_fds[2] = {-1, -1};
  if (output != nullptr && pipe(pipe_fds) != 0) return -1;
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the exec; execv wants them non-const.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Empties our stdio buffers so that the child does not inherit unwritten output.
  std::fflush(nullptr);
  const double start = NowSeconds();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (output != nullptr) {
      dup2(pipe_fds[1], 1);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    // execv does not search PATH, so args[0] must be a usable path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (output != nullptr) {
    // While the parent held this write end open, the read loop would never see the end of the
    // output.
    close(pipe_fds[1]);
    output->clear();
    char buffer[65536];
    ssize_t n;
    // Read to the end before waiting: a child that fills the pipe would otherwise block and never
    // exit.
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      output->append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = NowSeconds() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::string SelfPath() {
  char path[4096];
  // readlink adds no terminating zero, so one byte is kept for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  return path;
}

}  // namespace veltra::bench
