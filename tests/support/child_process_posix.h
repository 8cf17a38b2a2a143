// child_process_posix.h: a forked child process that the test talks to through two pipes.
//
//   ChildProcess child([](ChildProcess& self) {
//     ... load and stage ...
//     self.Send('r');                       // ready
//     if (self.Receive() != 'g') return 3;  // wait for the word go
//     return VCommitUpdatedUnit() > 0 ? 0 : 4;
//   });
//   if (child.Receive() == 'r') child.Send('g');
//   EXPECT_EQ(child.Wait(), 0);
#pragma once

#include <sys/types.h>

#include <functional>

namespace veltra::test {

class ChildProcess {
 public:
  // Forks; the child runs body and ends with the status it returns, at once (no exit handler,
  // no destructor of the parent's objects runs in it).
  explicit ChildProcess(const std::function<int(ChildProcess&)>& body);
  // Waits for the child, unless Wait or Kill already did.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // One byte to the other side, and one from it (0 when the other side has closed its end).
  // Each side uses both.
  bool Send(char byte);
  char Receive();

  // Waits for the child to end: its exit status, or -1 when it did not exit by itself.
  int Wait();
  // Ends the child with SIGKILL and waits for it; the same result as Wait.
  int Kill();

 private:
  pid_t pid_ = -1;
  int send_ = -1, receive_ = -1;
  int status_ = -1;
  bool waited_ = false;
};

}  // namespace veltra::test
