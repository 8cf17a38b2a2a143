// image_layout.h: laying out the tables of a dictionary as the bytes of an index image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "files/image.h"
#include "files/index_image_format.h"
#include "platform/env.h"

namespace veltra {

struct ByteSpan {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Every table of an image as the little-endian bytes of its section, by section number (1 to
// 14, see files/index_image_format.h). Each section is taken at the size the format gives it:
// the pair tables by their counts, the record offsets by the record count, the record area
// whole, the postings as their start tables' last entries say, and the tree area through the
// end byte of its eleventh tree; a span must hold at least that many bytes. A section without
// data is written as zero bytes.
struct ImageParts {
  int32_t record_count = 0;
  uint16_t value_pair_count = 0;
  uint16_t head_pair_count = 0;
  ByteSpan sections[kImageSections + 1];
  // Called with k once section k is in the image, when set: its maker may then let its bytes
  // go, so that a large image is never held twice over.
  std::function<void(int)> copied;
};

// The parts of a loaded image, from which the same bytes are laid out again.
ImageParts PartsOf(const Image& image);

// Lays out the parts as a complete image and checks it as the reader does. Null, with the
// broken rule in *rule, when they do not make an image that the reader would accept; throws
// std::bad_alloc when the image does not fit in memory.
std::unique_ptr<MemoryBuffer> LayOutImage(const ImageParts& parts, std::string* rule);

}  // namespace veltra
