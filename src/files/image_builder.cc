// image_builder.cc: collecting the tables of a new image, indexing its records, laying it out.
#include "files/image_builder.h"

#include <cstring>

#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "files/image_layout.h"
#include "files/index_image.h"
#include "files/index_image_format.h"
#include "search/search_indexes.h"

namespace veltra {
namespace {

// Collects records and tables as little-endian bytes, derives the search indexes from the records
// and passes everything to LayOutImage as spans. The setters and AddRecord may come in whatever
// order; Build then uses the records up. Between calls offsets_ holds count_ + 1 entries, so the
// entry of a record sits at byte 4 * id. The constant here sizes the word-key start entries after
// kWordKeyLast, which are carried along rather than computed.
constexpr size_t kWordKeyTailBytes = kWordKeyStartsBytes - 4 * (kWordKeyLast + 1);

}  // namespace

ImageBuilder::ImageBuilder()
    : offsets_(4, 0), tree_starts_(kTreeStartsBytes, 0), word_key_tail_(kWordKeyTailBytes, 0) {
  SetPairs(&value_pairs_, 0, nullptr, nullptr);
  SetPairs(&head_pairs_, 0, nullptr, nullptr);
  tree_area_.assign(kTreeCount, kTreeEnd);
  // An empty tree is just its end byte, so tree t starts at byte t: 0, 1, and so on up to 10.
  for (int t = 0; t < kTreeCount; ++t) StoreLe32(tree_starts_.data() + 4 * t, t);
}

void ImageBuilder::Reserve(size_t records, size_t bytes) {
  area_.reserve(area_.size() + bytes);
  offsets_.reserve(offsets_.size() + 4 * records);
}

bool ImageBuilder::AddRecord(const uint8_t* record) {
  const size_t length = record[0];
  // Both limits are tested before anything changes, so a refusal leaves the builder as it was.
  // Offsets are signed 32-bit entries, hence INT32_MAX.
  if (count_ == kMaxRecordCount || area_.size() + length > INT32_MAX) return false;
  const size_t at = area_.size();
  offsets_.resize(offsets_.size() + 4);
  area_.insert(area_.end(), record, record + length);
  ++count_;
  // The NO lies in the four bytes after the length byte and is set in the copy, not in the
  // caller's record. A first record of 40 bytes gets NO 1 and offset 0, the next one NO 2 and
  // offset 40.
  StoreLe32(area_.data() + at + 1, count_);
  StoreLe32(offsets_.data() + 4 * static_cast<size_t>(count_), static_cast<int32_t>(at));
  return true;
}

void ImageBuilder::SetPairs(PairTable* table, uint16_t count, const uint8_t* keys,
                            const uint8_t* values) {
  // The spare entry is copied too, so 3 pairs read 8 bytes from each array; a null array leaves
  // zeros.
  const size_t size = 2 * static_cast<size_t>(count) + 2;
  table->count = count;
  table->keys.assign(size, 0);
  table->values.assign(size, 0);
  if (keys != nullptr) std::memcpy(table->keys.data(), keys, size);
  if (values != nullptr) std::memcpy(table->values.data(), values, size);
}

void ImageBuilder::SetValuePairs(uint16_t count, const uint8_t* keys, const uint8_t* values) {
  SetPairs(&value_pairs_, count, keys, values);
}

void ImageBuilder::SetHeadPairs(uint16_t count, const uint8_t* keys, const uint8_t* values) {
  SetPairs(&head_pairs_, count, keys, values);
}

void ImageBuilder::SetTrees(const int32_t* starts, const uint8_t* area, size_t size) {
  for (int t = 0; t < kTreeCount; ++t) StoreLe32(tree_starts_.data() + 4 * t, starts[t]);
  tree_area_.assign(area, area + size);
}

void ImageBuilder::CarryOver(const Image& image) {
  SetValuePairs(image.value_pair_count(), image.value_pair_keys().bytes(),
                image.value_pair_values().bytes());
  SetHeadPairs(image.head_pair_count(), image.head_pair_keys().bytes(),
               image.head_pair_values().bytes());
  int32_t starts[kTreeCount];
  for (int t = 0; t < kTreeCount; ++t) starts[t] = image.tree_start(t);
  SetTrees(starts, image.tree_area(), image.tree_area_size());
  // Skips entries 0 to kWordKeyLast. The bytes are copied, here as in the setters, so image need
  // not outlive this call.
  const uint8_t* tail = image.word_key_starts().bytes() + 4 * (kWordKeyLast + 1);
  word_key_tail_.assign(tail, tail + kWordKeyTailBytes);
}

std::unique_ptr<FileBuffer> ImageBuilder::Build(std::string* message) {
  SearchIndexes indexes;
  indexes.word_key_starts.assign(kWordKeyStartsBytes, 0);
  std::memcpy(indexes.word_key_starts.data() + 4 * (kWordKeyLast + 1), word_key_tail_.data(),
              kWordKeyTailBytes);
  const char* limit =
      BuildSearchIndexes(RecordSet{area_.data(), Int32View(offsets_.data()), count_}, &indexes,
                         side_by_side_, area_.size());
  // This return comes before the records are let go, so they stay in the builder.
  if (limit != nullptr) {
    *message = limit;
    return nullptr;
  }

  ImageParts parts;
  parts.record_count = count_;
  parts.value_pair_count = value_pairs_.count;
  parts.head_pair_count = head_pairs_.count;
  // A span only points at its table, so no table may grow or move until LayOutImage has copied it.
  auto span = [](const auto& bytes) { return ByteSpan{bytes.data(), bytes.size()}; };
  ByteSpan* s = parts.sections;
  s[kSectionValuePairKeys] = span(value_pairs_.keys);
  s[kSectionValuePairValues] = span(value_pairs_.values);
  s[kSectionHeadPairKeys] = span(head_pairs_.keys);
  s[kSectionHeadPairValues] = span(head_pairs_.values);
  s[kSectionRecordOffsets] = span(offsets_);
  s[kSectionRecordArea] = span(area_);
  s[kSectionSememeRoleStarts] = span(indexes.sememe_role_starts);
  s[kSectionSememeRolePostings] = span(indexes.sememe_role_postings);
  s[kSectionCharStarts] = span(indexes.char_starts);
  s[kSectionCharPostings] = span(indexes.char_postings);
  s[kSectionWordKeyStarts] = span(indexes.word_key_starts);
  s[kSectionWordKeyPostings] = span(indexes.word_key_postings);
  s[kSectionTreeStarts] = span(tree_starts_);
  s[kSectionTreeArea] = span(tree_area_);
  // The large tables, given back as soon as they are in the image.
  parts.copied = [&](int k) {
    PageBytes* copied = nullptr;
    switch (k) {
      case kSectionRecordOffsets:
        copied = &offsets_;
        break;
      case kSectionRecordArea:
        copied = &area_;
        break;
      case kSectionSememeRolePostings:
        copied = &indexes.sememe_role_postings;
        break;
      case kSectionCharPostings:
        copied = &indexes.char_postings;
        break;
      case kSectionWordKeyPostings:
        copied = &indexes.word_key_postings;
        break;
      default:
        return;
    }
    // Swapping with an empty temporary gives up the storage itself, where clearing would keep its
    // capacity.
    PageBytes().swap(*copied);
  };
  std::string rule;
  std::unique_ptr<FileBuffer> image = LayOutImage(parts, &rule);
  // The records are the image's now, or gone with a refused one.
  PageBytes().swap(area_);
  // LayOutImage can refuse before or after the sections are copied, so both cases are brought to
  // the same state here: entry 0 alone and no records. The pair tables and trees stay.
  offsets_.assign(4, 0);
  count_ = 0;
  if (image == nullptr) *message = NotWrittenMessage(rule);
  return image;
}

}  // namespace veltra
