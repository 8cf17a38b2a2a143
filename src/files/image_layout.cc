// image_layout.cc: sizing, placing and copying the sections of a new index image.
#include "files/image_layout.h"

#include <cstdio>
#include <cstring>

#include "engine/le_bytes.h"
#include "engine/limits.h"

namespace veltra {
namespace {

// Length of the tree area: through the end byte of the eleventh tree, each tree within
// kMaxTreeBytes. -1, with the rule, when the trees do not end so.
int64_t TreeAreaLength(ByteSpan area, std::string* rule) {
  // Unlike other sections, this one cannot go without data: its length is found only by reading
  // it.
  if (area.data == nullptr) {
    *rule = "there are no trees";
    return -1;
  }
  const auto size = static_cast<int64_t>(area.size);
  int64_t p = 0;
  for (int t = 0; t < kTreeCount; ++t) {
    int64_t n = 0;
    while (n < kMaxTreeBytes && p + n < size && area.data[p + n] != kTreeEnd) ++n;
    // Either the limit was reached or the bytes ran out before an end byte; one message serves
    // both. The end byte counts toward the limit, so at most kMaxTreeBytes - 1 bytes may precede
    // it, as in CheckTrees.
    if (n == kMaxTreeBytes || p + n == size) {
      char text[64];
      std::snprintf(text, sizeof text, "tree %d does not end within 102400 bytes", t);
      *rule = text;
      return -1;
    }
    // Steps over the end byte too: eleven empty trees give a length of 11. Bytes after the last
    // end byte are not counted and stay out of the image.
    p += n + 1;
  }
  return p;
}

}  // namespace

// The spans point into image, which must outlive them. The copied callback stays unset, so laying
// these parts out lets nothing go.
ImageParts PartsOf(const Image& image) {
  ImageParts parts;
  parts.record_count = image.record_count();
  parts.value_pair_count = image.value_pair_count();
  parts.head_pair_count = image.head_pair_count();
  for (int k = 1; k <= kImageSections; ++k) {
    parts.sections[k] = ByteSpan{image.section(k), image.section_size(k)};
  }
  return parts;
}

std::unique_ptr<MemoryBuffer> LayOutImage(const ImageParts& parts, std::string* rule) {
  auto refuse = [&](const char* why) -> std::unique_ptr<MemoryBuffer> {
    *rule = why;
    return nullptr;
  };
  const ByteSpan* sections = parts.sections;
  if (parts.record_count < 0 || parts.record_count > kMaxRecordCount) {
    return refuse("the record count is out of range");
  }
  if (sections[kSectionRecordArea].size > INT32_MAX) {
    return refuse("the record area is too large for the format");
  }
  // The postings are as long as the last entry of their start table says.
  int64_t size[kImageSections + 1] = {};
  // The postings are the section right after their start table: a last entry of 5 means 20 bytes.
  // A table without data leaves the size at 0, which agrees with the zeros written for it.
  auto postings_size = [&](int starts, int64_t last) -> bool {
    const ByteSpan& table = sections[starts];
    if (table.data == nullptr) return true;
    if (table.size < 4 * static_cast<size_t>(last + 1)) return false;
    const int32_t total = LoadLe32(table.data + 4 * last);
    if (total < 0) return false;
    size[starts + 1] = 4 * int64_t{total};
    return true;
  };
  size[kSectionValuePairKeys] = size[kSectionValuePairValues] =
      2 * int64_t{parts.value_pair_count} + 2;
  size[kSectionHeadPairKeys] = size[kSectionHeadPairValues] =
      2 * int64_t{parts.head_pair_count} + 2;
  size[kSectionRecordOffsets] = 4 * int64_t{parts.record_count} + 4;
  size[kSectionRecordArea] = static_cast<int64_t>(sections[kSectionRecordArea].size);
  size[kSectionSememeRoleStarts] = kSememeRoleStartsBytes;
  size[kSectionCharStarts] = kCharStartsBytes;
  size[kSectionWordKeyStarts] = kWordKeyStartsBytes;
  size[kSectionTreeStarts] = kTreeStartsBytes;
  // The word keys are sized by entry kWordKeyLast, not by the end of the table, whose carried-over
  // entries say nothing about the postings.
  if (!postings_size(kSectionSememeRoleStarts, kPairCount - 1) ||
      !postings_size(kSectionCharStarts, kCharCodeCount - 1) ||
      !postings_size(kSectionWordKeyStarts, kWordKeyLast)) {
    return refuse("a start table ends in a negative count");
  }
  size[kSectionTreeArea] = TreeAreaLength(sections[kSectionTreeArea], rule);
  if (size[kSectionTreeArea] < 0) return nullptr;
  for (int k = 1; k <= kImageSections; ++k) {
    const ByteSpan& s = sections[k];
    // A longer span passes and is cut to size[k] when copied; a shorter one would make the memcpy
    // below read past its end.
    if (s.data != nullptr && s.size < static_cast<size_t>(size[k])) {
      char text[64];
      std::snprintf(text, sizeof text, "section %d holds fewer bytes than its size", k);
      *rule = text;
      return nullptr;
    }
  }

  // Positions count from the end of the header: sizes of 8 and 8 place sections 1 to 3 at 0, 8 and
  // 16.
  int64_t position[kImageSections + 1] = {};
  for (int k = 2; k <= kImageSections; ++k) position[k] = position[k - 1] + size[k - 1];
  // No size is negative, so the last section has the highest position, and this one test covers
  // every position stored below in 32 bits.
  if (position[kSectionTreeArea] > INT32_MAX) {
    return refuse("the sections are too large for the format");
  }
  const int64_t total = kImageHeaderBytes + position[kSectionTreeArea] + size[kSectionTreeArea];

  auto image = std::make_unique<MemoryBuffer>(static_cast<size_t>(total));
  uint8_t* out = image->mutable_data();
  StoreLe32(out + 4 * kWordRecordCount, parts.record_count);
  StoreLe32(out + 4 * kWordValuePairCount, parts.value_pair_count);
  StoreLe32(out + 4 * kWordHeadPairCount, parts.head_pair_count);
  StoreLe32(out + 4 * kWordTreeCount, kTreeCount);
  for (int k = 1; k <= kImageSections; ++k) {
    StoreLe32(out + 4 * (kWordFirstPosition - 1 + k), static_cast<int32_t>(position[k]));
    if (sections[k].data != nullptr && size[k] > 0) {
      std::memcpy(out + kImageHeaderBytes + position[k], sections[k].data,
                  static_cast<size_t>(size[k]));
    }
    // The source of section k may be gone after this call, so sizes and span checks must all come
    // before the loop, and the final check reads only the new image.
    if (parts.copied) parts.copied(k);
  }

  // Never make an image the reader would refuse.
  char text[160];
  if (!CheckIndexImage(out, static_cast<size_t>(total), text, sizeof text)) {
    *rule = text;
    return nullptr;
  }
  image->Seal();
  return image;
}

}  // namespace veltra
