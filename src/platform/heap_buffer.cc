// heap_buffer.cc: the heap-held FileBuffer, the same on every system.
#include "platform/env.h"

namespace veltra {

HeapBuffer::HeapBuffer(size_t size, Fill fill)
    : bytes_(fill == kZeroed ? new uint8_t[size > 0 ? size : 1]()
                             : new uint8_t[size > 0 ? size : 1]) {
  data_ = bytes_.get();
  size_ = size;
}

}  // namespace veltra
