// process_posix.cc: process ids and lock probes with fork and flock.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"

namespace veltra::test {

// Lock probes and ended ids both come from a short-lived forked child that the caller waits for.
uint32_t ThisProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Until reaped, the child stays a zombie and its id still counts as existing.
  waitpid(child, nullptr, 0);
  return static_cast<uint32_t>(child);
}

bool OtherHolderCanLock(const char* name) {
  const pid_t child = fork();
  if (child == 0) {
    // A fresh open matters: flock treats an inherited descriptor as the same holder.
    const int fd = open(name, O_RDWR);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetEnvironment(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    // The 1 replaces a value already set.
    setenv(name, value, 1);
  }
}

}  // namespace veltra::test
