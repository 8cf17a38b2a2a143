// whole_file.cc: reading a data file whole, with the fatal exits for open and close.
#include "files/whole_file.h"

#include "engine/messages.h"
#include "platform/env.h"

namespace veltra {

// Open and close failures share the message functions of a failed write and obey on_error; a file
// refused for its size, for lack of memory or for a short read is reported as bad and gives null
// under either setting.
std::unique_ptr<FileBuffer> ReadWholeFile(const char* name, size_t max_size, OnFileError on_error) {
  std::unique_ptr<FileBuffer> file;
  const char* problem = nullptr;
  const FileStatus status = Env::Default().ReadFile(name, max_size, &file);
  switch (status) {
    case FileStatus::kOk:
      return file;
    case FileStatus::kCannotOpen:
    case FileStatus::kCannotFinish:
      // The status cannot be kOk here, so this prints the message and ends the process; only
      // kReport goes on to the next line.
      if (on_error == OnFileError::kEndProcess) EndUnlessWritten(status, name);
      ReportUnlessWritten(status, name);
      return nullptr;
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
  // Each case that gets here has set problem; a new FileStatus without its own case would pass
  // null as the reason.
  ReportBadFile(name, problem);
  return nullptr;
}

void WriteWholeFile(const char* name, const void* data, size_t size) {
  EndUnlessWritten(Env::Default().WriteFile(name, data, size), name);
}

bool ReportUnlessWritten(FileStatus status, const char* name) {
  switch (status) {
    case FileStatus::kOk:
      return true;
    case FileStatus::kCannotOpen:
      PrintCantOpen(name);
      return false;
    // kCannotFinish from ReadWholeFile lands here too.
    default:
      // A short write is a file that could not be completed, like a failed close.
      PrintCantClose();
      return false;
  }
}

void EndUnlessWritten(FileStatus status, const char* name) {
  // The condition itself prints the message, so it comes out before the process ends.
  if (!ReportUnlessWritten(status, name)) EndProcess();
}

}  // namespace veltra
