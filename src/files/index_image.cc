// index_image.cc: loading the dictionary, and reading and writing Veltra.idx.
//
// The layout and its rules are in files/index_image_format.h.
#include "files/index_image.h"

#include <cstdio>
#include <cstring>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "files/index_image_format.h"
#include "files/whole_file.h"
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

std::unique_ptr<const Image> ReadIndexImage() {
  // The image is only read, and stays while it is loaded: a mapping (files/image.h).
  std::unique_ptr<FileBuffer> file = MapWholeFile(kIndexFile, static_cast<size_t>(kMaxImageBytes));
  if (file == nullptr) return nullptr;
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

void RefuseImage(const std::string& rule) {
  char text[200];
  std::snprintf(text, sizeof text, "%s not written: %s.", kIndexFile, rule.c_str());
  FatalMessage(text);
}

bool KnowledgeBase::LoadData(const char* path, uint8_t mode) {
  if (path != nullptr) CopyDataPath(data_path_, path);
  const bool want_image = (mode & 0x0F) == 1;
  const bool want_names = (mode & 0x10) == 0;
  if (want_image && image_ != nullptr) {
    // Loading again while loaded: start from an empty engine, as at the first load. The
    // name tables survive when this load does not read them again.
    std::unique_ptr<NameTableSet> kept;
    if (!want_names) kept = std::make_unique<NameTableSet>(names_);
    Empty();
    if (kept) names_ = *kept;  // the same names: the counts of a new image are forgotten below
  }
  if (want_image) {
    std::unique_ptr<const Image> image = ReadIndexImage();
    if (image == nullptr) {
      Empty();
      return false;
    }
    ForgetCounts();
    image_ = std::move(image);
  }
  if (want_names && !ReadNameTables()) {
    Empty();
    return false;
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
