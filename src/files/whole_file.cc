// whole_file.cc: reading a data file whole, with the fatal exits for open and close.
#include "files/whole_file.h"

#include <cstdio>
#include <new>

#include "engine/messages.h"

namespace veltra {

uint8_t* ReadWholeFile(const char* name, size_t max_size, size_t* size) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) FatalCantOpen(name);
  const char* problem = nullptr;
  uint8_t* buffer = nullptr;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    problem = "its size cannot be learned";
  } else if (static_cast<unsigned long>(length) > max_size) {
    problem = "it is longer than a valid file can be";
  } else {
    *size = static_cast<size_t>(length);
    buffer = new (std::nothrow) uint8_t[*size + 1];
    if (buffer == nullptr) {
      problem = "it does not fit in memory";
    } else if (std::fread(buffer, 1, *size, file) != *size) {
      problem = "it cannot be read whole";
    } else {
      buffer[*size] = 0;
    }
  }
  if (std::fclose(file) != 0) FatalCantClose();
  if (problem != nullptr) {
    delete[] buffer;
    ReportBadFile(name, problem);
    return nullptr;
  }
  return buffer;
}

}  // namespace veltra
