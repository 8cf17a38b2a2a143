// env_windows.cc: Env on Windows, through the wide-character (W) file APIs.
//
// File names arrive as the host's GBK bytes. They are turned into UTF-16 with code page 936
// (GBK) whatever the system's ANSI code page is, so a Chinese file name means the same file on
// every Windows; bytes that are not GBK make the name unusable rather than a different name.
// Folder separators are looked for only after that conversion, because the second byte of a
// GBK character may be "\" (0x5C).
//
// The Win32 file calls have no text mode: every byte is read and written as it is, so the
// CR LF line ends of the library's text files are exactly those it produces.
#include <windows.h>
// windows.h names ReplaceFileA or ReplaceFileW so; here it is the Env call.
#undef ReplaceFile

#include <atomic>
#include <cstring>
#include <new>

#include "platform/env.h"
#include "platform/pages.h"
#include "platform/temp_names.h"

namespace veltra {

// Committed pages, zero when fresh; large pages would need a privilege that hosts seldom hold.
void* AllocatePages(size_t size) {
  void* pages = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  return pages;
}

void FreePages(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

void SealPages(void* pages, size_t size) {
  DWORD old = 0;
  VirtualProtect(pages, size, PAGE_READONLY, &old);
}

namespace {

constexpr UINT kGbkCodePage = 936;
// One ReadFile or WriteFile call moves at most this much; larger files take several.
constexpr DWORD kMaxChunk = 1u << 30;
// FILETIME counts 100 ns steps from 1601; FileIdentity counts nanoseconds from 1970.
constexpr int64_t kFileTimeAt1970 = 116444736000000000;

// The UTF-16 form of GBK text; false when the bytes are not GBK.
bool Widen(const char* gbk, size_t size, std::wstring* wide) {
  wide->clear();
  if (size == 0) return true;
  if (size > INT32_MAX) return false;
  const int n = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk, static_cast<int>(size),
                                    nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk, static_cast<int>(size),
                             wide->data(), n) == n;
}

bool Widen(const std::string& gbk, std::wstring* wide) {
  return Widen(gbk.data(), gbk.size(), wide);
}

// The GBK form of a UTF-16 name; false when a character has none.
bool Narrow(const std::wstring& wide, std::string* gbk) {
  gbk->clear();
  if (wide.empty()) return true;
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(kGbkCodePage, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  gbk->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(kGbkCodePage, 0, wide.data(), static_cast<int>(wide.size()),
                             gbk->data(), n, nullptr, &lossy) == n &&
         !lossy;
}

// The length of the folder part of a name, its last separator included (0 for a bare name).
size_t FolderLength(const std::wstring& name) {
  const size_t separator = name.find_last_of(L"/\\:");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

HANDLE Open(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(name.c_str(), access, share, nullptr, disposition, attributes, nullptr);
}

bool ReadAll(HANDLE file, uint8_t* bytes, size_t size) {
  while (size > 0) {
    const DWORD want = size > kMaxChunk ? kMaxChunk : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(file, bytes, want, &got, nullptr) || got == 0) return false;
    bytes += got;
    size -= got;
  }
  return true;
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const DWORD want = size > kMaxChunk ? kMaxChunk : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(file, bytes, want, &put, nullptr) || put == 0) return false;
    bytes += put;
    size -= put;
  }
  return true;
}

// Whether process pid has ended. A process we may not look at is taken to be running.
bool ProcessHasEnded(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// The attributes a replacement takes over from the file it replaces. Read-only is not among
// them: Windows does not let a read-only file be replaced, and neither does ReplaceFile.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE file) : file_(file) {}
  ~WindowsFileLock() override {
    OVERLAPPED whole = {};
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file_);
  }

 private:
  HANDLE file_;
};

class WindowsEnv final : public Env {
 public:
  FileStatus ReadFile(const char* name, size_t max_size,
                      std::unique_ptr<FileBuffer>* out) override {
    std::wstring wide;
    if (!Widen(name, std::strlen(name), &wide)) return FileStatus::kCannotOpen;
    // Others may read, write, rename or replace the file meanwhile, as on POSIX.
    const HANDLE file =
        Open(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) return FileStatus::kCannotOpen;
    FileStatus status = FileStatus::kOk;
    std::unique_ptr<MemoryBuffer> buffer;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
      status = FileStatus::kSizeUnknown;
    } else if (static_cast<uint64_t>(size.QuadPart) > max_size) {
      status = FileStatus::kTooLong;
    } else {
      const auto bytes = static_cast<size_t>(size.QuadPart);
      try {
        buffer = std::make_unique<MemoryBuffer>(bytes, MemoryBuffer::kUninitialized);
      } catch (const std::bad_alloc&) {
        status = FileStatus::kNoMemory;
      }
      if (buffer != nullptr && !ReadAll(file, buffer->mutable_data(), bytes)) {
        status = FileStatus::kShortRead;
      }
      if (buffer != nullptr) buffer->Seal();
    }
    if (!CloseHandle(file)) return FileStatus::kCannotFinish;
    if (status == FileStatus::kOk) *out = std::move(buffer);
    return status;
  }

  FileStatus WriteFile(const char* name, const void* data, size_t size) override {
    std::wstring wide;
    if (!Widen(name, std::strlen(name), &wide)) return FileStatus::kCannotOpen;
    const HANDLE file = Open(wide, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return FileStatus::kCannotOpen;
    const bool written = WriteAll(file, data, size);
    return CloseHandle(file) && written ? FileStatus::kOk : FileStatus::kCannotFinish;
  }

  FileStatus ReplaceFile(const char* name, const void* data, size_t size) override {
    static std::atomic<unsigned> next{0};
    std::wstring wide, temp;
    if (!Widen(name, std::strlen(name), &wide)) return FileStatus::kCannotOpen;
    const DWORD old = GetFileAttributesW(wide.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0) {
      return FileStatus::kCannotFinish;
    }
    const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKeptAttributes;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW makes the name ours; a leftover of a process that had our id is passed over.
    // No sharing: nobody else opens or removes the file while it is written.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
      if (!Widen(TempNameFor(name, GetCurrentProcessId(), next++), &temp)) {
        return FileStatus::kCannotOpen;
      }
      file = Open(temp, GENERIC_WRITE, 0, CREATE_NEW, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
      if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return FileStatus::kCannotOpen;
    bool ok = WriteAll(file, data, size) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // Write-through: the call returns once the rename is on the disk, as the directory flush
    // does on POSIX.
    ok = ok && MoveFileExW(temp.c_str(), wide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
      DeleteFileW(temp.c_str());
      return FileStatus::kCannotFinish;
    }
    return FileStatus::kOk;
  }

  int RemoveStaleTempFiles(const char* name) override {
    std::wstring wide;
    std::string base;
    if (!Widen(name, std::strlen(name), &wide)) return 0;
    const std::wstring folder = wide.substr(0, FolderLength(wide));
    if (!Narrow(wide.substr(folder.size()), &base)) return 0;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int removed = 0;
    do {
      std::string entry;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      if (!Narrow(found.cFileName, &entry)) continue;
      const uint32_t owner = TempFileOwner(entry, base);
      if (owner == 0 || owner == GetCurrentProcessId() || !ProcessHasEnded(owner)) continue;
      if (DeleteFileW((folder + found.cFileName).c_str())) ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
  }

  std::unique_ptr<FileLock> LockFile(const char* name, FileStatus* status) override {
    std::wstring wide;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (Widen(name, std::strlen(name), &wide)) {
      file = Open(wide, GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
    }
    if (file == INVALID_HANDLE_VALUE) {
      *status = FileStatus::kCannotOpen;
      return nullptr;
    }
    // The lock covers every byte there could be, and belongs to this handle: another handle,
    // in this process or another, waits until it is released.
    OVERLAPPED whole = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      CloseHandle(file);
      *status = FileStatus::kCannotFinish;
      return nullptr;
    }
    *status = FileStatus::kOk;
    return std::make_unique<WindowsFileLock>(file);
  }

  bool GetFileIdentity(const char* name, FileIdentity* identity) override {
    std::wstring wide;
    if (!Widen(name, std::strlen(name), &wide)) return false;
    // No access asked: only the metadata is read, and folders open too.
    const HANDLE file = Open(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return false;
    const auto modified =
        static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
    identity->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity->modified_ns = (modified - kFileTimeAt1970) * 100;
    identity->device = info.dwVolumeSerialNumber;
    identity->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  FileStatus MakeTempDirectory(const std::string& parent, const std::string& prefix,
                               std::string* path) override {
    static std::atomic<unsigned> next{0};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Six characters, as mkdtemp makes them, from the process, the moment and a counter.
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      uint64_t mix = (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                     static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{next++} * 0x9E3779B97F4A7C15u);
      std::string candidate = parent + "/" + prefix;
      for (int i = 0; i < 6; ++i, mix /= 36) candidate += kDigits[mix % 36];
      std::wstring wide;
      if (!Widen(candidate, &wide)) return FileStatus::kCannotOpen;
      if (CreateDirectoryW(wide.c_str(), nullptr)) {
        *path = candidate;
        return FileStatus::kOk;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return FileStatus::kCannotOpen;
  }
};

}  // namespace

Env& Env::Default() {
  // Never destroyed, so that a host's own exit handlers may still call into the library; and
  // in static storage, so that unloading the library leaves nothing behind on the heap.
  alignas(WindowsEnv) static unsigned char storage[sizeof(WindowsEnv)];
  static Env* const env = new (storage) WindowsEnv();
  return *env;
}

}  // namespace veltra
