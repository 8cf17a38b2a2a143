// messages.cc: printing to standard output, and the fatal exits.
//
// A fatal error ends the process with status 1: ending it with 0 would report a failure as
// success to whoever started the host.
#include "engine/messages.h"

#include <cstdio>
#include <cstdlib>

namespace veltra {

void PrintMessage(const char* text) {
  std::printf("\n%s", text);
  std::fflush(stdout);
}

void PrintCantOpen(const char* name) {
  std::printf("\nCan't open %s.", name);
  std::fflush(stdout);
}

void PrintCantClose() { PrintMessage("Can't close file."); }

void EndProcess() { std::exit(1); }

void FatalMessage(const char* text) {
  PrintMessage(text);
  EndProcess();
}

void ReportBadFile(const char* file, const char* rule) {
  std::printf("\n%s: %s.", file, rule);
  std::fflush(stdout);
}

}  // namespace veltra
