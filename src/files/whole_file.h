// whole_file.h: reading and writing the library's files in one piece, with its fatal exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/env.h"

namespace veltra {

// What a file that cannot be opened or closed does: end the process ("Can't open" or "Can't
// close file.", as a first load must), or print the same message and return a failure (a
// reload or a commit, which must not lose the dictionary that is loaded).
enum class OnFileError { kEndProcess, kReport };

// Reads the file name (in the current directory) whole. When the file cannot be opened or
// closed: see OnFileError. Returns null, after ReportBadFile, when the file is longer than
// max_size, cannot be read whole or cannot be held in memory.
std::unique_ptr<FileBuffer> ReadWholeFile(const char* name, size_t max_size,
                                          OnFileError on_error = OnFileError::kEndProcess);

// Creates or truncates name and writes size bytes into it; ends the process when the file
// cannot be opened ("Can't open") or completed ("Can't close file.").
void WriteWholeFile(const char* name, const void* data, size_t size);

// True for kOk; otherwise prints the message a failed write of name deserves ("Can't open" or
// "Can't close file.") and returns false.
bool ReportUnlessWritten(FileStatus status, const char* name);
// Ends the process as a failed write of name must, unless status is kOk.
void EndUnlessWritten(FileStatus status, const char* name);

}  // namespace veltra
