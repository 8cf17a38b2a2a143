// whole_file.cc: reading a data file whole, with the fatal exits for open and close.
#include "files/whole_file.h"

#include "engine/messages.h"
#include "platform/env.h"

namespace veltra {

namespace {

// The file read or mapped with status, or the fatal exit or message that status calls for.
std::unique_ptr<FileBuffer> WholeFileOr(FileStatus status, const char* name,
                                        std::unique_ptr<FileBuffer> file) {
  const char* problem = nullptr;
  switch (status) {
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

}  // namespace

std::unique_ptr<FileBuffer> ReadWholeFile(const char* name, size_t max_size) {
  std::unique_ptr<FileBuffer> file;
  const FileStatus status = Env::Default().ReadFile(name, max_size, &file);
  return WholeFileOr(status, name, std::move(file));
}

std::unique_ptr<FileBuffer> MapWholeFile(const char* name, size_t max_size) {
  std::unique_ptr<FileBuffer> file;
  const FileStatus status = Env::Default().MapFile(name, max_size, &file);
  return WholeFileOr(status, name, std::move(file));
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
