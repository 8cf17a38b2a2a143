// le_bytes.h: little-endian integers in byte buffers that need not be aligned.
//
// The index image is used in place and its sections follow each other without padding, so a
// 32-bit table may start at any byte. Every access goes through these helpers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltra {

inline int32_t LoadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A read-only table of signed 32-bit little-endian entries somewhere in a byte buffer.
class Int32View {
 public:
  Int32View() = default;
  explicit Int32View(const uint8_t* bytes) : bytes_(bytes) {}
  int32_t operator[](size_t i) const { return LoadLe32(bytes_ + 4 * i); }
  const uint8_t* bytes() const { return bytes_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  const uint8_t* bytes_ = nullptr;
};

// A read-only table of unsigned 16-bit little-endian entries somewhere in a byte buffer.
class UInt16View {
 public:
  UInt16View() = default;
  explicit UInt16View(const uint8_t* bytes) : bytes_(bytes) {}
  uint16_t operator[](size_t i) const { return LoadLe16(bytes_ + 2 * i); }
  const uint8_t* bytes() const { return bytes_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  const uint8_t* bytes_ = nullptr;
};

// A table of signed 32-bit little-endian entries being built in a buffer of its maker's.
class Int32Array {
 public:
  explicit Int32Array(uint8_t* bytes) : bytes_(bytes) {}
  int32_t operator[](size_t i) const { return LoadLe32(bytes_ + 4 * i); }
  void Set(size_t i, int32_t value) { StoreLe32(bytes_ + 4 * i, value); }

 private:
  uint8_t* bytes_;
};

}  // namespace veltra
