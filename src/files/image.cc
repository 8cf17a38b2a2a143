// image.cc: pointing the views of a checked index image at its sections.
#include "files/image.h"

#include "files/index_image_format.h"

namespace veltra {

// Takes ownership of the buffer before the body runs, because section() and section_size() read
// through bytes_. The views set here point into that buffer and stay valid as long as this object
// holds it.
Image::Image(std::unique_ptr<FileBuffer> checked) : bytes_(std::move(checked)) {
  // The image passed CheckIndexImage, so every section is where its header word says and the
  // fixed tables have their full sizes.
  const uint8_t* header = bytes_->data();
  // w counts 32-bit words, not bytes: word 3 is read at byte 12.
  auto word = [&](int w) { return LoadLe32(header + 4 * w); };
  records_.count = word(kWordRecordCount);
  records_.offsets = Int32View(section(kSectionRecordOffsets));
  records_.area = section(kSectionRecordArea);
  record_area_size_ = static_cast<int32_t>(section_size(kSectionRecordArea));
  value_pair_count_ = static_cast<uint16_t>(word(kWordValuePairCount));
  head_pair_count_ = static_cast<uint16_t>(word(kWordHeadPairCount));
  value_pair_keys_ = UInt16View(section(kSectionValuePairKeys));
  value_pair_values_ = UInt16View(section(kSectionValuePairValues));
  head_pair_keys_ = UInt16View(section(kSectionHeadPairKeys));
  head_pair_values_ = UInt16View(section(kSectionHeadPairValues));
  sememe_role_starts_ = Int32View(section(kSectionSememeRoleStarts));
  sememe_role_postings_ = Int32View(section(kSectionSememeRolePostings));
  char_starts_ = Int32View(section(kSectionCharStarts));
  char_postings_ = Int32View(section(kSectionCharPostings));
  word_key_starts_ = Int32View(section(kSectionWordKeyStarts));
  word_key_postings_ = Int32View(section(kSectionWordKeyPostings));
  const Int32View tree_starts(section(kSectionTreeStarts));
  // Decoded into a native array, so tree_start() reads no image bytes.
  for (int t = 0; t < kTrees; ++t) tree_starts_[t] = tree_starts[static_cast<size_t>(t)];
  tree_area_ = section(kSectionTreeArea);
  tree_area_size_ = section_size(kSectionTreeArea);
  // Built last, since its arguments must already point at their sections.
  aids_ = std::make_unique<SearchAids>(records_, char_starts_, word_key_starts_);
}

const uint8_t* Image::section(int k) const {
  const uint8_t* header = bytes_->data();
  // Sections count from 1, and positions from the end of the header: section 3 takes its position
  // from word kWordFirstPosition + 2.
  return header + kImageHeaderBytes + LoadLe32(header + 4 * (kWordFirstPosition - 1 + k));
}

size_t Image::section_size(int k) const {
  // A section ends where the next begins, so starts 100 and 160 give 60 bytes; the last has no
  // successor and runs to the buffer's end.
  const uint8_t* end = k == kImageSections ? bytes_->data() + bytes_->size() : section(k + 1);
  return static_cast<size_t>(end - section(k));
}

}  // namespace veltra
