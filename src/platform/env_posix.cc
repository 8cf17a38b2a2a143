// env_posix.cc: Env on Linux and the other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/env.h"
#include "platform/pages.h"
#include "platform/temp_names.h"

namespace veltra {
namespace {

int OpenFile(const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = open(name, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// size rounded up to whole small pages.
size_t PageLength(size_t size) {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

bool ReadAll(int fd, uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The directory part of name ("." for a bare name) and the name inside it.
std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Makes a rename inside the directory durable. A failure is not reported: the new file is
// already complete under its name.
void SyncDirectory(const std::string& directory) {
  const int fd = OpenFile(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

// An anonymous mapping that starts on a huge page boundary. Only its whole huge pages are
// offered to the system as such, so that the memory it holds stays within a small page of its
// size.
void* AllocatePages(size_t size) {
  const size_t length = PageLength(size);
  // One huge page more, to start on a boundary; the rest is given back.
  void* reserved =
      mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<uintptr_t>(reserved);
  const uintptr_t start = (base + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (start > base) munmap(reserved, start - base);
  munmap(reinterpret_cast<void*>(start + length), base + kHugePage - start);
#ifdef MADV_HUGEPAGE
  if (size >= kHugePage) {
    madvise(reinterpret_cast<void*>(start), size / kHugePage * kHugePage, MADV_HUGEPAGE);
  }
#endif
  return reinterpret_cast<void*>(start);
}

void FreePages(void* pages, size_t size) { munmap(pages, PageLength(size)); }

void SealPages(void* pages, size_t size) { mprotect(pages, PageLength(size), PROT_READ); }

namespace {

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override {
    flock(fd_, LOCK_UN);
    close(fd_);
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  FileStatus ReadFile(const char* name, size_t max_size,
                      std::unique_ptr<FileBuffer>* out) override {
    const int fd = OpenFile(name, O_RDONLY);
    if (fd < 0) return FileStatus::kCannotOpen;
    FileStatus status = FileStatus::kOk;
    std::unique_ptr<MemoryBuffer> buffer;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) {
      status = FileStatus::kSizeUnknown;
    } else if (static_cast<uint64_t>(st.st_size) > max_size) {
      status = FileStatus::kTooLong;
    } else {
      const auto size = static_cast<size_t>(st.st_size);
      std::unique_ptr<MemoryBuffer> bytes;
      try {
        bytes = std::make_unique<MemoryBuffer>(size, MemoryBuffer::kUninitialized);
      } catch (const std::bad_alloc&) {
        status = FileStatus::kNoMemory;
      }
      if (bytes != nullptr && !ReadAll(fd, bytes->mutable_data(), size)) {
        status = FileStatus::kShortRead;
      }
      if (bytes != nullptr) bytes->Seal();
      buffer = std::move(bytes);
    }
    if (close(fd) != 0) return FileStatus::kCannotFinish;
    if (status == FileStatus::kOk) *out = std::move(buffer);
    return status;
  }

  FileStatus WriteFile(const char* name, const void* data, size_t size) override {
    const int fd = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return FileStatus::kCannotOpen;
    const bool written = WriteAll(fd, data, size);
    return close(fd) == 0 && written ? FileStatus::kOk : FileStatus::kCannotFinish;
  }

  FileStatus ReplaceFile(const char* name, const void* data, size_t size) override {
    static std::atomic<unsigned> next{0};
    std::string temp;
    int fd = -1;
    // O_EXCL makes the name ours; a leftover of a process that had our pid is passed over.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = TempNameFor(name, static_cast<uint32_t>(getpid()), next++);
      fd = OpenFile(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return FileStatus::kCannotOpen;
    bool ok = true;
    // The new file keeps the permissions of the one it replaces, as a rewrite in place would.
    struct stat old;
    if (stat(name, &old) == 0) ok = fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), name) == 0;
    if (!ok) {
      unlink(temp.c_str());
      return FileStatus::kCannotFinish;
    }
    SyncDirectory(DirectoryOf(name));
    return FileStatus::kOk;
  }

  int RemoveStaleTempFiles(const char* name) override {
    const std::string directory = DirectoryOf(name), base = BaseOf(name);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
      const uint32_t owner = TempFileOwner(entry->d_name, base);
      // A number beyond any pid would name a process group to kill().
      if (owner == 0 || owner > INT32_MAX || static_cast<pid_t>(owner) == getpid()) continue;
      // kill with signal 0 only asks whether the process exists.
      if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
      if (unlink((directory + "/" + entry->d_name).c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
  }

  std::unique_ptr<FileLock> LockFile(const char* name, FileStatus* status) override {
    const int fd = OpenFile(name, O_RDWR | O_CREAT, 0666);
    if (fd < 0) {
      *status = FileStatus::kCannotOpen;
      return nullptr;
    }
    // flock locks belong to the open file, so two FileLocks exclude each other even inside
    // one process.
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      close(fd);
      *status = FileStatus::kCannotFinish;
      return nullptr;
    }
    *status = FileStatus::kOk;
    return std::make_unique<PosixFileLock>(fd);
  }

  bool GetFileIdentity(const char* name, FileIdentity* identity) override {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    identity->size = static_cast<uint64_t>(st.st_size);
    identity->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                            static_cast<int64_t>(st.st_mtim.tv_nsec);
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->inode = static_cast<uint64_t>(st.st_ino);
    return true;
  }

  FileStatus MakeTempDirectory(const std::string& parent, const std::string& prefix,
                               std::string* path) override {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return FileStatus::kCannotOpen;
    *path = pattern;
    return FileStatus::kOk;
  }
};

}  // namespace

Env& Env::Default() {
  // Never destroyed, so that a host's own exit handlers may still call into the library; and
  // in static storage, so that unloading the library leaves nothing behind on the heap.
  alignas(PosixEnv) static unsigned char storage[sizeof(PosixEnv)];
  static Env* const env = new (storage) PosixEnv();
  return *env;
}

}  // namespace veltra
