// main.cc: veltra, the command-line host of the Veltra dictionary library.
#include <string>
#include <vector>

#include "command_line.h"
#include "system.h"

int main(int argc, char** argv) {
  veltra_host::sys::UseUtf8Locale();
  const std::vector<std::string> args(argv + 1, argv + argc);
  veltra_host::Session session(false);
  return veltra_host::RunCommandLine(session, args);
}
