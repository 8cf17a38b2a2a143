// pages.h: large blocks of memory straight from the system, and a vector that uses them.
//
// A large table the library builds and drops (the parts of an image a commit lays out, the
// image itself) is pages of its own, given back the moment it is freed: a host's allocator
// may keep freed heap memory, and a commit would then hold the old image, the new one and
// every part of it at once. Large blocks come in 2 MB pages where the system gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace veltra {

// Blocks of this size or more are pages; smaller ones come from the heap.
constexpr size_t kOwnPagesFrom = size_t{1} << 20;

// Fresh pages of size bytes, all zero. Throws std::bad_alloc.
void* AllocatePages(size_t size);
// Gives back pages from AllocatePages(size).
void FreePages(void* pages, size_t size);
// Makes pages from AllocatePages(size) read-only, where the system can.
void SealPages(void* pages, size_t size);

// An allocator that takes large blocks as pages.
template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) {}
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kOwnPagesFrom) return static_cast<T*>(AllocatePages(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kOwnPagesFrom) {
      FreePages(p, bytes);
    } else {
      ::operator delete(p);
    }
  }
  template <typename U>
  bool operator==(const PageAllocator<U>&) const {
    return true;
  }
};

using PageBytes = std::vector<uint8_t, PageAllocator<uint8_t>>;

}  // namespace veltra
