// index_file_lock.cc: locking Veltra.idx for a commit and checking that it is the file loaded.
#include "files/index_file_lock.h"

#include <cstring>
#include <memory>

#include "engine/messages.h"
#include "files/index_image_format.h"
#include "files/whole_file.h"

namespace veltra {
namespace {

// True when Veltra.idx holds nothing that replacing it by a commit of loaded would lose.
bool StillTheFileLoaded(Env& env, const Image& loaded, const std::optional<FileIdentity>& origin) {
  FileIdentity now;
  if (!env.GetFileIdentity(kIndexFile, &now)) return true;  // no file, nothing in it to lose
  if (origin.has_value() && *origin == now) return true;
  if (now.size != loaded.size()) return false;
  std::unique_ptr<FileBuffer> disk;
  if (env.ReadFile(kIndexFile, loaded.size(), &disk) != FileStatus::kOk) return false;
  return disk->size() == loaded.size() &&
         std::memcmp(disk->data(), loaded.bytes(), loaded.size()) == 0;
}

}  // namespace

bool ReplaceLoadedImage(const Image& loaded, const FileBuffer& image,
                        std::optional<FileIdentity>* origin) {
  Env& env = Env::Default();
  FileStatus status = FileStatus::kOk;
  const std::unique_ptr<FileLock> lock = env.LockFile(kIndexLockFile, &status);
  if (lock == nullptr) {
    PrintCantOpen(kIndexLockFile);
    return false;
  }
  if (!StillTheFileLoaded(env, loaded, *origin)) {
    PrintMessage(kMsgChangedByAnotherProcess);
    return false;
  }
  env.RemoveStaleTempFiles(kIndexFile);
  if (!ReportUnlessWritten(env.ReplaceFile(kIndexFile, image.data(), image.size()), kIndexFile)) {
    return false;
  }
  FileIdentity written;
  if (env.GetFileIdentity(kIndexFile, &written)) {
    *origin = written;
  } else {
    origin->reset();
  }
  return true;
}

}  // namespace veltra
