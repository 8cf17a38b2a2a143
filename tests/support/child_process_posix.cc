// child_process_posix.cc: forking a child and talking to it through two pipes.
#include "support/child_process_posix.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace veltra::test {

// The child runs its whole life inside this constructor: body gets the half-built object, whose
// pipe ends are already set, and _exit keeps control from returning to the caller's code.
ChildProcess::ChildProcess(const std::function<int(ChildProcess&)>& body) {
  int to_child[2], to_parent[2];
  if (pipe(to_child) != 0 || pipe(to_parent) != 0) std::abort();
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_ = fork();
  if (pid_ < 0) std::abort();
  const bool child = pid_ == 0;
  // Each side drops the two ends it does not use. If a reader kept its own copy of the write end,
  // its read would wait forever instead of seeing end of file.
  close(child ? to_child[1] : to_child[0]);
  close(child ? to_parent[0] : to_parent[1]);
  send_ = child ? to_parent[1] : to_child[1];
  receive_ = child ? to_child[0] : to_parent[0];
  if (child) {
    const int status = body(*this);
    std::fflush(nullptr);
    _exit(status);
  }
}

ChildProcess::~ChildProcess() {
  // Closing comes before waiting: a child blocked in Receive then reads end of file and can
  // finish, where waiting first could hang both.
  close(send_);
  close(receive_);
  Wait();
}

bool ChildProcess::Send(char byte) { return write(send_, &byte, 1) == 1; }

char ChildProcess::Receive() {
  char byte = 0;
  return read(receive_, &byte, 1) == 1 ? byte : 0;
}

int ChildProcess::Wait() {
  // A child can be reaped once, so the first result is kept for later calls.
  if (!waited_) {
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    waited_ = true;
  }
  return status_;
}

int ChildProcess::Kill() {
  // After the wait the system may give the same pid to another process, so no signal is sent then.
  if (!waited_) kill(pid_, SIGKILL);
  return Wait();
}

}  // namespace veltra::test
