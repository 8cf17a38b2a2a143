// whole_file.cc: reading a data file whole, with the fatal exits for open and close.
#include "files/whole_file.h"

#include <cstring>
#include <new>

#include "engine/messages.h"
#include "platform/env.h"

namespace veltra {

uint8_t* ReadWholeFile(const char* name, size_t max_size, size_t* size) {
  std::unique_ptr<FileBuffer> file;
  const char* problem = nullptr;
  switch (Env::Default().ReadFile(name, max_size, &file)) {
    case FileStatus::kOk:
      break;
    case FileStatus::kCannotOpen:
      FatalCantOpen(name);
    case FileStatus::kCannotFinish:
      FatalCantClose();
    case FileStatus::kSizeUnknown:
      problem = "its size cannot be learned";
      break;
    case FileStatus::kTooLong:
      problem = "it is longer than a valid file can be";
      break;
    case FileStatus::kNoMemory:
      problem = "it does not fit in memory";
      break;
    case FileStatus::kShortRead:
      problem = "it cannot be read whole";
      break;
  }
  uint8_t* buffer = nullptr;
  if (problem == nullptr) {
    *size = file->size();
    buffer = new (std::nothrow) uint8_t[*size + 1];
    if (buffer == nullptr) {
      problem = "it does not fit in memory";
    } else {
      std::memcpy(buffer, file->data(), *size);
      buffer[*size] = 0;
    }
  }
  if (problem != nullptr) {
    ReportBadFile(name, problem);
    return nullptr;
  }
  return buffer;
}

void WriteWholeFile(const char* name, const void* data, size_t size) {
  switch (Env::Default().WriteFile(name, data, size)) {
    case FileStatus::kOk:
      return;
    case FileStatus::kCannotOpen:
      FatalCantOpen(name);
    default:
      // A short write is a file that could not be completed, fatal like a failed close.
      FatalCantClose();
  }
}

}  // namespace veltra
