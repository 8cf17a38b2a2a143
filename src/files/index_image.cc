// index_image.cc: loading the dictionary, and reading, attaching and writing Veltra.idx.
//
// The layout and its rules are in files/index_image_format.h.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "files/index_image_format.h"
#include "files/whole_file.h"
#include "platform/env.h"

namespace veltra {
namespace {

constexpr int kDataPathText = sizeof(KnowledgeBase::DataPath) - 1;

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

// Frees every buffer the engine owns and empties it.
void ReleaseAll(KnowledgeBase& kb) {
  delete[] kb.IndexImage;
  kb.IndexImage = nullptr;
  kb.ReleaseWorkBuffers();
  delete[] kb.TreeText;
  kb.TreeText = nullptr;
  kb.Reset();
}

// A new image that cannot be written as a valid file: the old file stays as it was.
[[noreturn]] void RefuseImage(const char* rule) {
  char text[200];
  std::snprintf(text, sizeof text, "%s not written: %s.", kIndexFile, rule);
  FatalMessage(text);
}

// Length of the tree area: through the end byte of the eleventh tree, each tree within
// kMaxTreeBytes.
int64_t TreeAreaLength(const uint8_t* area) {
  if (area == nullptr) RefuseImage("there are no trees");
  int64_t p = 0;
  for (int t = 0; t < kTreeCount; ++t) {
    int64_t n = 0;
    while (n < kMaxTreeBytes && area[p + n] != kTreeEnd) ++n;
    if (n == kMaxTreeBytes) {
      char rule[64];
      std::snprintf(rule, sizeof rule, "tree %d does not end within 102400 bytes", t);
      RefuseImage(rule);
    }
    p += n + 1;
  }
  return p;
}

// Replaces Veltra.idx by image without ever leaving a partly written file under that name.
void ReplaceIndexFile(uint8_t* image, size_t size) {
  Env& env = Env::Default();
  env.RemoveStaleTempFiles(kIndexFile);
  const FileStatus status = env.ReplaceFile(kIndexFile, image, size);
  delete[] image;
  if (status == FileStatus::kCannotOpen) FatalCantOpen(kIndexFile);
  if (status != FileStatus::kOk) FatalCantClose();
}

// Copies size bytes of a table into the image; a table that is not there stays zero.
void CopySection(uint8_t* to, const uint8_t* from, int64_t size) {
  if (from != nullptr && size > 0) std::memcpy(to, from, static_cast<size_t>(size));
}

}  // namespace

bool KnowledgeBase::LoadData(const char* path, uint8_t mode) {
  if (path != nullptr) CopyDataPath(DataPath, path);
  const bool want_image = (mode & 0x0F) == 1;
  const bool want_names = (mode & 0x10) == 0;
  if (want_image && IndexImage != nullptr) {
    // Loading again while loaded: start from an empty engine, as at the first load. The
    // name tables survive when this load does not read them again.
    struct Names {
      SememeNameTable sememes;
      RoleNameTable roles;
    };
    std::unique_ptr<Names> kept;
    if (!want_names) {
      kept = std::make_unique<Names>();
      std::memcpy(kept->sememes, SememeNames, sizeof SememeNames);
      std::memcpy(kept->roles, RoleNames, sizeof RoleNames);
    }
    ReleaseAll(*this);
    if (kept) {
      std::memcpy(SememeNames, kept->sememes, sizeof SememeNames);
      std::memcpy(RoleNames, kept->roles, sizeof RoleNames);
    }
  }
  if (want_image) {
    if (!ReadIndexImage()) {
      ReleaseAll(*this);
      return false;
    }
    AttachIndexImage();
    delete[] HitCounters;
    HitCounters = new uint8_t[static_cast<size_t>(RecordCount) + 1]();
  }
  if (want_names && !ReadNameTables()) {
    ReleaseAll(*this);
    return false;
  }
  return ResolveKeySememes();
}

bool KnowledgeBase::ReadIndexImage() {
  size_t size = 0;
  uint8_t* image = ReadWholeFile(kIndexFile, static_cast<size_t>(kMaxImageBytes), &size);
  if (image == nullptr) return false;
  char rule[160];
  if (!CheckIndexImage(image, size, rule, sizeof rule)) {
    ReportBadFile(kIndexFile, rule);
    delete[] image;
    return false;
  }
  delete[] IndexImage;
  IndexImage = image;
  return true;
}

void KnowledgeBase::AttachIndexImage() {
  if (IndexImage == nullptr) return;
  // The image passed CheckIndexImage, so every section is where its header word says and
  // the fixed tables have their full sizes.
  auto word = [this](int w) { return LoadLe32(IndexImage + 4 * w); };
  uint8_t* base = IndexImage + kImageHeaderBytes;
  auto section = [&](int k) { return base + word(kWordFirstPosition - 1 + k); };
  RecordCount = word(kWordRecordCount);
  ValuePairCount = static_cast<uint16_t>(word(kWordValuePairCount));
  HeadPairCount = static_cast<uint16_t>(word(kWordHeadPairCount));
  ValuePairKeys = UInt16Array(section(kSectionValuePairKeys));
  ValuePairValues = UInt16Array(section(kSectionValuePairValues));
  HeadPairKeys = UInt16Array(section(kSectionHeadPairKeys));
  HeadPairValues = UInt16Array(section(kSectionHeadPairValues));
  RecordOffsets = Int32Array(section(kSectionRecordOffsets));
  RecordArea = section(kSectionRecordArea);
  SememeRolePostings = Int32Array(section(kSectionSememeRolePostings));
  CharPostings = Int32Array(section(kSectionCharPostings));
  WordKeyStarts = Int32Array(section(kSectionWordKeyStarts));
  WordKeyPostings = Int32Array(section(kSectionWordKeyPostings));
  TreeArea = section(kSectionTreeArea);
  const Int32Array sememe_role_starts(section(kSectionSememeRoleStarts));
  for (int i = 0; i < kPairCount; ++i) SememeRoleStarts[i] = sememe_role_starts[i];
  const Int32Array char_starts(section(kSectionCharStarts));
  for (int i = 0; i < kCharCodeCount; ++i) CharStarts[i] = char_starts[i];
  const Int32Array tree_starts(section(kSectionTreeStarts));
  for (int t = 0; t < kTreeStartSlots; ++t) TreeStarts[t] = t < kTreeCount ? tree_starts[t] : 0;
}

void KnowledgeBase::WriteIndexImage(int32_t record_bytes) {
  if (RecordCount < 0 || RecordCount > kMaxRecordCount)
    RefuseImage("the record count is out of range");
  if (record_bytes < 0) RefuseImage("the record area size is negative");
  auto postings_size = [](int32_t total) {
    if (total < 0) RefuseImage("a start table ends in a negative count");
    return 4 * int64_t{total};
  };
  int64_t size[kImageSections + 1] = {};
  size[kSectionValuePairKeys] = size[kSectionValuePairValues] = 2 * int64_t{ValuePairCount} + 2;
  size[kSectionHeadPairKeys] = size[kSectionHeadPairValues] = 2 * int64_t{HeadPairCount} + 2;
  size[kSectionRecordOffsets] = 4 * int64_t{RecordCount} + 4;
  size[kSectionRecordArea] = record_bytes;
  size[kSectionSememeRoleStarts] = kSememeRoleStartsBytes;
  size[kSectionSememeRolePostings] = postings_size(SememeRoleStarts[kPairCount - 1]);
  size[kSectionCharStarts] = kCharStartsBytes;
  size[kSectionCharPostings] = postings_size(CharStarts[kCharCodeCount - 1]);
  size[kSectionWordKeyStarts] = kWordKeyStartsBytes;
  size[kSectionWordKeyPostings] = postings_size(WordKeyStarts ? WordKeyStarts[kWordKeyLast] : 0);
  size[kSectionTreeStarts] = kTreeStartsBytes;
  size[kSectionTreeArea] = TreeAreaLength(TreeArea);

  int64_t position[kImageSections + 1] = {};
  for (int k = 2; k <= kImageSections; ++k) position[k] = position[k - 1] + size[k - 1];
  if (position[kSectionTreeArea] > INT32_MAX)
    RefuseImage("the sections are too large for the format");
  const int64_t total = kImageHeaderBytes + position[kSectionTreeArea] + size[kSectionTreeArea];

  auto* image = new (std::nothrow) uint8_t[static_cast<size_t>(total)]();
  if (image == nullptr) RefuseImage("it does not fit in memory");
  StoreLe32(image + 4 * kWordRecordCount, RecordCount);
  StoreLe32(image + 4 * kWordValuePairCount, ValuePairCount);
  StoreLe32(image + 4 * kWordHeadPairCount, HeadPairCount);
  StoreLe32(image + 4 * kWordTreeCount, kTreeCount);
  for (int k = 1; k <= kImageSections; ++k) {
    StoreLe32(image + 4 * (kWordFirstPosition - 1 + k), static_cast<int32_t>(position[k]));
  }
  uint8_t* base = image + kImageHeaderBytes;
  auto at = [&](int k) { return base + position[k]; };
  CopySection(at(kSectionValuePairKeys), ValuePairKeys.bytes(), size[kSectionValuePairKeys]);
  CopySection(at(kSectionValuePairValues), ValuePairValues.bytes(), size[kSectionValuePairValues]);
  CopySection(at(kSectionHeadPairKeys), HeadPairKeys.bytes(), size[kSectionHeadPairKeys]);
  CopySection(at(kSectionHeadPairValues), HeadPairValues.bytes(), size[kSectionHeadPairValues]);
  CopySection(at(kSectionRecordOffsets), RecordOffsets.bytes(), size[kSectionRecordOffsets]);
  CopySection(at(kSectionRecordArea), RecordArea, size[kSectionRecordArea]);
  for (int i = 0; i < kPairCount; ++i) {
    StoreLe32(at(kSectionSememeRoleStarts) + 4 * i, SememeRoleStarts[i]);
  }
  CopySection(at(kSectionSememeRolePostings), SememeRolePostings.bytes(),
              size[kSectionSememeRolePostings]);
  for (int i = 0; i < kCharCodeCount; ++i) StoreLe32(at(kSectionCharStarts) + 4 * i, CharStarts[i]);
  CopySection(at(kSectionCharPostings), CharPostings.bytes(), size[kSectionCharPostings]);
  CopySection(at(kSectionWordKeyStarts), WordKeyStarts.bytes(), size[kSectionWordKeyStarts]);
  CopySection(at(kSectionWordKeyPostings), WordKeyPostings.bytes(), size[kSectionWordKeyPostings]);
  for (int t = 0; t < kTreeCount; ++t) StoreLe32(at(kSectionTreeStarts) + 4 * t, TreeStarts[t]);
  CopySection(at(kSectionTreeArea), TreeArea, size[kSectionTreeArea]);

  // Never replace a loadable file by one the reader would refuse.
  char rule[160];
  if (!CheckIndexImage(image, static_cast<size_t>(total), rule, sizeof rule)) {
    delete[] image;
    RefuseImage(rule);
  }
  ReplaceIndexFile(image, static_cast<size_t>(total));
}

}  // namespace veltra
