// memory_buffer.cc: the FileBuffer a maker fills, the same on every system.
#include "platform/env.h"
#include "platform/pages.h"

namespace veltra {

MemoryBuffer::MemoryBuffer(size_t size, Fill fill) {
  if (size >= kOwnPagesFrom) {
    bytes_ = static_cast<uint8_t*>(AllocatePages(size));  // zero already
    reserved_ = size;
  } else {
    bytes_ =
        fill == kZeroed ? new uint8_t[size > 0 ? size : 1]() : new uint8_t[size > 0 ? size : 1];
  }
  data_ = bytes_;
  size_ = size;
}

MemoryBuffer::~MemoryBuffer() {
  if (reserved_ > 0) {
    FreePages(bytes_, reserved_);
  } else {
    delete[] bytes_;
  }
}

void MemoryBuffer::Seal() {
  if (reserved_ > 0) SealPages(bytes_, reserved_);
}

}  // namespace veltra
