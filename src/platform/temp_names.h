// temp_names.h: the names of ReplaceFile's temporary files, the same on every system.
//
// A temporary file of name is "<name>.<pid>.<n>.tmp": the process id says whose it is, so that
// RemoveStaleTempFiles can tell a file being written from one left by a process that ended.
#pragma once

#include <cstdint>
#include <string>

namespace veltra {

// The n-th temporary file name of name for process pid.
std::string TempNameFor(const char* name, uint32_t pid, unsigned n);

// The process id in entry, a name without its folder, when entry is a temporary file name of
// base (also without its folder); 0 when it is no such name.
uint32_t TempFileOwner(const std::string& entry, const std::string& base);

}  // namespace veltra
