// commit.cc: applying the staged units: parse, sort, merge, build, write and adopt.
//
// The new image is built whole, every count and limit checked, before the engine lets go of
// the old one: the new records are parsed, sorted and merged into an ImageBuilder, and the
// name tables are read on the side. A commit that returns 0 leaves the engine, the staged
// units with their marks and Veltra.idx as they were, so the host can go on editing: nothing
// the commit meets ends the process, not a limit of the format, not a file it cannot read or
// write, not another process's commit since the load (files/index_file_lock.h). The image
// written is the image adopted; it is not read back.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "edit/sort_key.h"
#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "files/image_builder.h"
#include "files/index_file_lock.h"
#include "files/index_image.h"
#include "records/record_order.h"
#include "records/text_unit.h"

namespace veltra {

namespace {

// The records made from the live staged units, back to back in parse (staging) order.
struct NewRecords {
  std::vector<uint8_t> bytes;
  std::vector<size_t> offsets;
  size_t size() const { return offsets.size(); }
  const uint8_t* at(size_t k) const { return bytes.data() + offsets[k]; }
};

// Parses units [from, to) not marked "DELETE" into packed records whose NO is their
// operation, appended to *out. False at the first unit that no longer parses (the name
// tables changed since it was staged).
bool ParseUnits(const EditSession& edits, const NameTables& names, int32_t from, int32_t to,
                NewRecords* out) {
  uint8_t record[kMaxRecordLength + 1];
  for (int32_t k = from; k < to; ++k) {
    const uint8_t* stored = edits.UnitAt(k);
    const uint16_t length = LoadLe16(stored);
    const char* text = reinterpret_cast<const char*>(stored + 2);
    if (OpFromUnit(text) == kNoDeleted) continue;
    int32_t no = 0;
    if (ParseUnitChecked(names, text, length, record, &no) != UnitError::kNone) return false;
    StoreLe32(record + 1, OpFromUnit(text));
    out->offsets.push_back(out->bytes.size());
    out->bytes.insert(out->bytes.end(), record, record + record[0]);
  }
  return true;
}

// Every unit parsed, in staging order. Many units (a compile's) are parsed in parts on
// several threads, with no message for a name not found; when a unit fails there, the units
// are parsed again in turn, so that the message is the one a single pass prints.
bool ParseTempUnits(const KnowledgeBase& kb, NewRecords* out) {
  const EditSession& edits = kb.Edits();
  constexpr int32_t kUnitsPerPart = 4096;
  const int32_t count = edits.unit_count();
  const int parts = (count + kUnitsPerPart - 1) / kUnitsPerPart;
  if (parts <= 1) return ParseUnits(edits, kb.Names(), 0, count, out);
  NameTables quiet = kb.Names();
  quiet.report_missing = false;
  std::vector<NewRecords> parsed(static_cast<size_t>(parts));
  std::atomic<bool> failed{false};
  ParallelFor(parts, static_cast<size_t>(edits.unit_bytes()), [&](int part) {
    const int32_t from = part * kUnitsPerPart;
    if (!ParseUnits(edits, quiet, from, std::min(from + kUnitsPerPart, count),
                    &parsed[static_cast<size_t>(part)])) {
      failed = true;
    }
  });
  if (failed) return ParseUnits(edits, kb.Names(), 0, count, out);
  size_t bytes = 0, records = 0;
  for (const NewRecords& p : parsed) {
    bytes += p.bytes.size();
    records += p.size();
  }
  out->bytes.reserve(bytes);
  out->offsets.reserve(records);
  for (NewRecords& p : parsed) {
    const size_t base = out->bytes.size();
    out->bytes.insert(out->bytes.end(), p.bytes.begin(), p.bytes.end());
    for (const size_t offset : p.offsets) out->offsets.push_back(base + offset);
    p = NewRecords();  // let each part go once copied
  }
  return true;
}

// The positions of the new records in key order; equal keys keep their staging order.
std::vector<size_t> SortNewRecords(const NameTables& names, const NewRecords& records) {
  const size_t n = records.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // Units are often staged in order already (a compiled source is sorted): then the staging
  // order is the one the stable sort would give, and one pass over the neighbours shows it.
  bool sorted = true;
  for (size_t k = 1; k < n && sorted; ++k) {
    sorted = CompareRecords(names, records.at(k - 1), records.at(k)) <= 0;
  }
  if (sorted) return order;
  std::vector<std::string> keys(n);
  for (size_t k = 0; k < n; ++k) keys[k] = BuildSortKey(names, records.at(k));
  // std::string compares its chars as unsigned bytes.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Merges the current records with the sorted new ones into the builder, which renumbers them.
// Marked old records are dropped, and an old record equal to a new append is replaced by it.
// False when no record survives, or (after a message) when the count would pass the six digits
// of NO or the record area the 2 GB its offsets can reach.
bool MergeRecords(const KnowledgeBase& kb, const NewRecords& fresh,
                  const std::vector<size_t>& order, ImageBuilder* out) {
  const RecordSet& old = kb.image()->records();
  out->Reserve(static_cast<size_t>(old.count) + fresh.size(),
               static_cast<size_t>(kb.image()->record_area_size()) + fresh.bytes.size());
  const NameTables names = kb.Names();
  int32_t i = 1;
  size_t j = 0;
  while (i <= old.count || j < fresh.size()) {
    const uint8_t* current = i <= old.count ? old.At(i) : nullptr;
    const uint8_t* next = j < fresh.size() ? fresh.at(order[j]) : nullptr;
    // An exhausted side sorts after everything.
    const int c = current == nullptr ? 1
                  : next == nullptr  ? -1
                                     : CompareRecords(names, current, next);
    const uint8_t* chosen;
    if (c < 0) {
      const auto no = static_cast<uint32_t>(kb.RecordNo(i));
      ++i;
      if (no == 0 || no > static_cast<uint32_t>(old.count)) continue;  // marked
      chosen = current;
    } else {
      chosen = next;
      ++j;
      // An appended record replaces an old one equal to it, whatever its state. A modified
      // one replaces only its own record, which is marked and so dropped anyway: an equal old
      // record beside it is another record (a repeat) and stays.
      if (c == 0 && LoadLe32(chosen + 1) != kNoModified) ++i;
    }
    if (LoadLe32(chosen + 1) == kNoDeleted) continue;
    if (!out->AddRecord(chosen)) {
      PrintMessage(NotWrittenMessage("the records would pass 999999 or 2 GB").c_str());
      return false;
    }
  }
  return out->record_count() > 0;
}

}  // namespace

int32_t KnowledgeBase::CommitUpdatedUnit() {
  if (image_ == nullptr) return 0;
  ImageBuilder builder;
  {
    NewRecords fresh;
    if (!ParseTempUnits(*this, &fresh)) return 0;
    const std::vector<size_t> order = SortNewRecords(Names(), fresh);
    if (!MergeRecords(*this, fresh, order, &builder)) return 0;
    // Mostly new records (a compile): the indexes are built side by side, for speed. A commit
    // of edits to a dictionary builds them in turn, which keeps its peak memory low.
    if (fresh.size() > static_cast<size_t>(image_->records().count)) {
      builder.BuildIndexesSideBySide();
    }
  }
  // The new image goes with the name tables as they are now in VeltraCDR.idx; they must
  // still resolve the key sememes.
  auto names = std::make_unique<NameTableSet>();
  uint16_t keys[kKeySememeCount];
  if (!veltra::ReadNameTables(names.get(), OnFileError::kReport) ||
      !veltra::ResolveKeySememes(names->view(), keys)) {
    return 0;
  }
  builder.CarryOver(*image_);
  // A limit of the format that the records break is found here, before anything changed.
  std::string message;
  std::unique_ptr<FileBuffer> bytes = builder.Build(&message);
  if (bytes == nullptr) {
    PrintMessage(message.c_str());
    return 0;
  }
  auto image = std::make_unique<const Image>(std::move(bytes));

  std::optional<FileIdentity> origin = image_origin_;
  if (!ReplaceLoadedImage(*image_, image->buffer(), &origin)) return 0;
  names_ = *names;
  std::memcpy(key_sememes_, keys, sizeof key_sememes_);
  AdoptImage(std::move(image), origin);
  return GetRecordCount();
}

}  // namespace veltra
