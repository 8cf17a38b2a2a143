// session.h: what one run of the host keeps between commands: the options, the dictionary
// (loaded at its first use and kept by the shell) and the output.
#pragma once

#include <memory>
#include <string>

#include "library.h"
#include "output.h"

namespace veltra_host {

// The options that may stand before or after any command.
struct GlobalOptions {
  std::string dict;         // --dict DIR; empty: VELTRA_DICT, then the defaults
  bool json = false;        // --json
  bool no_convert = false;  // --no-convert: search traditional characters as typed
};

class Session {
 public:
  explicit Session(bool interactive) : interactive_(interactive), output_(false) {}

  GlobalOptions options;

  bool interactive() const { return interactive_; }
  void set_interactive() { interactive_ = true; }

  // The dictionary named by the options, loaded at the first call. Throws InputError.
  Dictionary& dictionary();
  bool loaded() const { return dictionary_ != nullptr; }

  // Called before each command, once its options are known.
  void StartCommand() { output_ = Output(options.json); }
  const Output& out() const { return output_; }

 private:
  bool interactive_;
  Output output_;
  std::unique_ptr<Dictionary> dictionary_;
  std::string loaded_option_;
};

}  // namespace veltra_host
