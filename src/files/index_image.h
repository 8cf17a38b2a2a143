// index_image.h: reading Veltra.idx into an Image and writing a built image back to it.
#pragma once

#include <memory>
#include <string>

#include "files/image.h"
#include "platform/env.h"

namespace veltra {

// Reads and checks Veltra.idx from the current directory. Null, after a line naming the
// broken rule, when it is no valid image; ends the process when it cannot be opened or closed.
std::unique_ptr<const Image> ReadIndexImage();

// Replaces Veltra.idx by image, atomically; ends the process when that fails.
void WriteIndexImage(const FileBuffer& image);

// Ends the process for a new image that could not be made: "Veltra.idx not written: <rule>."
[[noreturn]] void RefuseImage(const std::string& rule);

}  // namespace veltra
