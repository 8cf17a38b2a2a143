// whole_file.cc: reading a data file whole, with the fatal exits for open and close.
#include "files/whole_file.h"

#include "engine/messages.h"
#include "platform/env.h"

namespace veltra {

std::unique_ptr<FileBuffer> ReadWholeFile(const char* name, size_t max_size) {
  std::unique_ptr<FileBuffer> file;
  const char* problem = nullptr;
  switch (Env::Default().ReadFile(name, max_size, &file)) {
    case FileStatus::kOk:
      return file;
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
  ReportBadFile(name, problem);
  return nullptr;
}

void WriteWholeFile(const char* name, const void* data, size_t size) {
  EndUnlessWritten(Env::Default().WriteFile(name, data, size), name);
}

void EndUnlessWritten(FileStatus status, const char* name) {
  switch (status) {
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
