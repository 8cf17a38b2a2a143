// whole_file.h: reading and writing the library's files in one piece, with its fatal exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/env.h"

namespace veltra {

// Reads the file name (in the current directory) whole. Ends the process when the file cannot
// be opened or closed. Returns null, after ReportBadFile, when the file is longer than
// max_size, cannot be read whole or cannot be held in memory.
std::unique_ptr<FileBuffer> ReadWholeFile(const char* name, size_t max_size);
// The same for a file kept in memory while it is in use, which may be a read-only mapping of
// it (Env::MapFile).
std::unique_ptr<FileBuffer> MapWholeFile(const char* name, size_t max_size);

// Creates or truncates name and writes size bytes into it; ends the process when the file
// cannot be opened ("Can't open") or completed ("Can't close file.").
void WriteWholeFile(const char* name, const void* data, size_t size);

// Ends the process as a failed write of name must, unless status is kOk.
void EndUnlessWritten(FileStatus status, const char* name);

}  // namespace veltra
