// index_image.cc: loading the dictionary, and reading and writing Veltra.idx.
//
// The layout and its rules are in files/index_image_format.h.
#include "files/index_image.h"

#include <cstdio>
#include <cstring>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "files/index_image_format.h"
#include "platform/env.h"

namespace veltra {
namespace {

constexpr int kDataPathText = 127;  // bytes of text the data path keeps, its NUL not counted

// Keeps at most 127 bytes of path, never half a two-byte character.
void CopyDataPath(char* data_path, const char* path) {
  int n = 0;
  for (;;) {
    const auto c = static_cast<uint8_t>(path[n]);
    if (c == 0) break;
    const int step = c >= 0x80 && path[n + 1] != 0 ? 2 : 1;
    if (n + step > kDataPathText) break;
    n += step;
  }
  std::memcpy(data_path, path, static_cast<size_t>(n));
  data_path[n] = 0;
}

}  // namespace

std::unique_ptr<const Image> ReadIndexImage(OnFileError on_error,
                                            std::optional<FileIdentity>* identity) {
  // Another process may replace the file while it is read. Its identity is taken before and
  // after the read, and the read done again when they differ, so that the identity kept (which
  // a commit compares with the file on disk, files/index_file_lock.h) is that of these bytes.
  constexpr int kAttempts = 3;
  Env& env = Env::Default();
  std::unique_ptr<FileBuffer> file;
  identity->reset();
  for (int attempt = 0; attempt < kAttempts && !identity->has_value(); ++attempt) {
    FileIdentity before, after;
    const bool known = env.GetFileIdentity(kIndexFile, &before);
    file = ReadWholeFile(kIndexFile, static_cast<size_t>(kMaxImageBytes), on_error);
    if (file == nullptr) return nullptr;
    if (known && env.GetFileIdentity(kIndexFile, &after) && after == before) *identity = before;
  }
  char rule[160];
  if (!CheckIndexImage(file->data(), file->size(), rule, sizeof rule)) {
    ReportBadFile(kIndexFile, rule);
    return nullptr;
  }
  return std::make_unique<const Image>(std::move(file));
}

void WriteIndexImage(const FileBuffer& image) {
  Env& env = Env::Default();
  env.RemoveStaleTempFiles(kIndexFile);
  // Veltra.idx is replaced whole: it never holds a partly written image.
  EndUnlessWritten(env.ReplaceFile(kIndexFile, image.data(), image.size()), kIndexFile);
}

std::string NotWrittenMessage(const std::string& rule) {
  return std::string(kIndexFile) + " not written: " + rule + ".";
}

void RefuseImage(const std::string& rule) { FatalMessage(NotWrittenMessage(rule).c_str()); }

bool KnowledgeBase::LoadData(const char* path, uint8_t mode) {
  if (path != nullptr) CopyDataPath(data_path_, path);
  const bool want_image = (mode & 0x0F) == 1;
  const bool want_names = (mode & 0x10) == 0;
  // Everything is read before anything is replaced. While a dictionary is loaded, a file that
  // is missing, cannot be read or breaks its format leaves it loaded as it was, its staged
  // edits included: a reload never loses what the host had. With nothing loaded, a file that
  // cannot be opened ends the process, as it always has.
  const bool loaded = Loaded();
  const OnFileError on_error = loaded ? OnFileError::kReport : OnFileError::kEndProcess;
  std::unique_ptr<const Image> image;
  std::optional<FileIdentity> origin;
  if (want_image) image = ReadIndexImage(on_error, &origin);
  std::unique_ptr<NameTableSet> names;
  if (want_names && (image != nullptr || !want_image)) {
    names = std::make_unique<NameTableSet>();
    if (!veltra::ReadNameTables(names.get(), on_error)) names.reset();
  }
  if ((want_image && image == nullptr) || (want_names && names == nullptr)) {
    if (!loaded) Empty();
    return false;
  }
  if (image != nullptr) AdoptImage(std::move(image), origin);
  if (names != nullptr) {
    names_ = *names;
    ForgetCounts();
  }
  return ResolveKeySememes();
}

bool KnowledgeBase::ReadNameTables() {
  ForgetCounts();
  return veltra::ReadNameTables(&names_);
}

int KnowledgeBase::FindSememe(const char* name) const { return veltra::FindSememe(Names(), name); }

int KnowledgeBase::FindRole(const char* name) const { return veltra::FindRole(Names(), name); }

bool KnowledgeBase::ResolveKeySememes() { return veltra::ResolveKeySememes(Names(), key_sememes_); }

}  // namespace veltra
