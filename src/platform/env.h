// env.h: the library's one window on the operating system: files, locks and the letter test.
//
// Everything that differs between systems sits behind Env; env_posix.cc implements it for
// Linux and the other POSIX systems, and the build picks the file for its system. Nothing
// outside src/platform/ includes a system header for files or calls one.
//
// File names are the bytes the host gave (GBK text), relative to the current directory unless
// absolute. No call ends the process: each reports a FileStatus, and the caller decides which
// message a failure deserves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace veltra {

enum class FileStatus {
  kOk,
  kCannotOpen,    // the file cannot be opened or created
  kCannotFinish,  // a write, sync, rename or close failed: the file is not complete
  kSizeUnknown,   // its size cannot be learned
  kTooLong,       // it is longer than the caller allows
  kNoMemory,      // it does not fit in memory
  kShortRead,     // it cannot be read whole
};

// The bytes of a file held in memory: owned, and never written once handed out. How they are
// held (the heap, huge pages) is the Env's business, so the library reads them only through
// data() and size().
class FileBuffer {
 public:
  virtual ~FileBuffer() = default;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 protected:
  FileBuffer() = default;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Memory that its maker fills before handing it on as a FileBuffer. A large buffer is pages of
// its own (platform/pages.h), a small one comes from the heap.
class MemoryBuffer final : public FileBuffer {
 public:
  enum Fill { kZeroed, kUninitialized };  // kUninitialized: for a maker that writes every byte
  // Throws std::bad_alloc when the memory cannot be had.
  explicit MemoryBuffer(size_t size, Fill fill = kZeroed);
  ~MemoryBuffer() override;
  uint8_t* mutable_data() { return bytes_; }
  // Makes the bytes read-only, where the system can: for a maker that is done writing.
  void Seal();

 private:
  uint8_t* bytes_ = nullptr;
  size_t reserved_ = 0;  // the size of its pages; 0 for heap memory
};

// Who a file is, as far as the system tells: a file replaced or rewritten in between has
// another identity.
struct FileIdentity {
  uint64_t size = 0;
  int64_t modified_ns = 0;  // last modification, nanoseconds since 1970
  uint64_t device = 0;
  uint64_t inode = 0;  // the file's number on its device (the file index on Windows)
  bool operator==(const FileIdentity&) const = default;
};

// An exclusive lock on a lock file, held until this object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The environment of the system the library was built for; it lives as long as the process.
  static Env& Default();

  // Reads the whole file name into *out: memory of the library's own, which no other program
  // can change or take away, and which is never written once handed out. kTooLong, without
  // reading, when it holds more than max_size bytes. (A file is never mapped: another program
  // truncating a mapped file in place would make a read past its new end kill the process.)
  virtual FileStatus ReadFile(const char* name, size_t max_size,
                              std::unique_ptr<FileBuffer>* out) = 0;

  // Creates or truncates name and writes size bytes into it.
  virtual FileStatus WriteFile(const char* name, const void* data, size_t size) = 0;

  // Replaces name by a file of these bytes, so that name always holds either the old file or
  // the whole new one: the bytes go to a temporary file beside it (created under the process's
  // umask, then given the mode of the file it replaces, if any), which is flushed to disk and
  // renamed over name; then the directory is flushed. A failure leaves name as it was and no
  // temporary file behind. On Windows the new file takes the old one's attributes instead of
  // a mode, and a read-only file is not replaced (kCannotFinish), as Windows itself refuses.
  virtual FileStatus ReplaceFile(const char* name, const void* data, size_t size) = 0;

  // Removes the temporary files of ReplaceFile(name) that processes which have since ended
  // left behind; returns how many. Those of running processes, this one included, stay.
  virtual int RemoveStaleTempFiles(const char* name) = 0;

  // Takes an exclusive advisory lock on the lock file name (created when missing), waiting
  // while another process or another FileLock holds it. Null, with *status set, when the file
  // cannot be opened or locked.
  virtual std::unique_ptr<FileLock> LockFile(const char* name, FileStatus* status) = 0;

  // The identity of name; false when it does not exist or cannot be examined.
  virtual bool GetFileIdentity(const char* name, FileIdentity* identity) = 0;

  // Makes a new, empty directory inside parent whose name begins with prefix and stores its
  // path in *path.
  virtual FileStatus MakeTempDirectory(const std::string& parent, const std::string& prefix,
                                       std::string* path) = 0;
};

// The single-byte letter test by which DEF items tell a mark symbol from a sememe name.
// Sememe names begin with their English part, so only ASCII matters: the ASCII letters are
// letters on every system and in every locale, so that a dictionary reads the same everywhere;
// digits, punctuation and bytes of 0x80 and above are not.
inline bool IsLetterByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace veltra
