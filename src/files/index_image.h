// index_image.h: reading Veltra.idx into an Image and writing a built image back to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/image.h"
#include "files/whole_file.h"
#include "platform/env.h"

namespace veltra {

// Reads and checks Veltra.idx from the current directory. Null, after a line naming the
// broken rule, when it is no valid image; when it cannot be opened or closed, see OnFileError.
// *identity receives the identity of the file the bytes were read from, or nothing when it
// could not be learned for certain (the file kept changing while it was read).
std::unique_ptr<const Image> ReadIndexImage(OnFileError on_error,
                                            std::optional<FileIdentity>* identity);

// Replaces Veltra.idx by image, atomically; ends the process when that fails. For the
// dictionary compiler and the test fixtures; a commit writes through ReplaceLoadedImage
// (files/index_file_lock.h), which never ends the process.
void WriteIndexImage(const FileBuffer& image);

// The line for a new image that could not be made: "Veltra.idx not written: <rule>."
std::string NotWrittenMessage(const std::string& rule);
// Prints that line and ends the process.
[[noreturn]] void RefuseImage(const std::string& rule);

}  // namespace veltra
