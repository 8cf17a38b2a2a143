// errors.h: the host's exit codes and the error a command raises for bad usage or input.
#pragma once

#include <stdexcept>
#include <string>

namespace veltra_host {

// Exit codes: scripts rely on them, so they never change meaning.
enum ExitCode : int {
  kFound = 0,     // the command did its job and found something
  kNotFound = 1,  // it ran, and there was nothing to show
  kUsage = 2,     // bad usage or input, an unusable dictionary, a refused edit
};

// A problem with what the user gave (arguments, files, the dictionary folder). The message is
// one line, shown after "veltra: ", and the process ends with kUsage.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace veltra_host
