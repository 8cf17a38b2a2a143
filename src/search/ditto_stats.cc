// ditto_stats.cc: ditto lookups, the same-record lookup and the statistics.
//
// They rely on the stored record order (W_C, then DEF text, then W_E): records with equal W_C,
// and with equal W_C and DEF text, have consecutive ids. Every DEF comparison here is on the
// decoded DEF text, never on encoded items.
#include "search/ditto_stats.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "engine/knowledge_base.h"
#include "records/text_unit.h"
#include "search/def_match.h"
#include "search/row_table.h"

namespace veltra {
namespace {

// Calls visit(offset) for every current record, walking the record area by the length bytes;
// marked records, waiting for a commit, are left out of every count.
template <typename Visit>
void WalkCurrentRecords(const KnowledgeBase& kb, Visit&& visit) {
  const RecordSet& records = kb.image()->records();
  const RecordMarks& marks = kb.Edits().marks();
  int32_t offset = 0;
  for (int32_t i = 0; i < records.count; ++i) {
    const uint8_t* record = records.area + offset;
    if (marks.NoOf(LoadLe32(record + 1)) >= 0) visit(offset);
    if (record[0] == 0) break;  // a zero length would hold the walk on one record
    offset += record[0];
  }
}

// Distinct values of the field (or fields) compared with the record walked just before.
int CountRunsInOrder(const KnowledgeBase& kb, bool with_def) {
  int count = 0;
  const uint8_t* previous = nullptr;
  char text[kDefTextSize];
  const uint8_t* area = kb.image()->record_area();
  WalkCurrentRecords(kb, [&](int32_t offset) {
    const uint8_t* record = area + offset;
    bool differs =
        previous == nullptr || RecordText(record, Field::kWC) != RecordText(previous, Field::kWC);
    // Equal encoded bytes decode to equal text; other bytes are compared as text.
    if (!differs && with_def && RecordEncodedDef(record) != RecordEncodedDef(previous)) {
      DecodeDef(kb.Names(), previous + previous[10], text);
      differs = !DefTextEquals(kb.Names(), record + record[10], text);
    }
    if (differs) ++count;
    previous = record;
  });
  return count;
}

// Distinct W_E values (with_def: distinct pairs of W_E and DEF text) through a sorted row
// table: W_E at position 0, space-padded to the longest, then the DEF text.
int CountSortedRows(const KnowledgeBase& kb, bool with_def) {
  int rows_needed = 0;
  WalkCurrentRecords(kb, [&](int32_t) { ++rows_needed; });
  if (rows_needed == 0) return 0;
  const int w = kb.LongestEnglishWord();
  const int width = with_def ? w + kb.LongestDefText() + 1 : w + 1;
  RowTable table = MakeRowTable(width, rows_needed);
  int i = 0;
  char word[kFieldBufferSize];
  const RecordCursor cursor = kb.Cursor();
  WalkCurrentRecords(kb, [&](int32_t offset) {
    char* row = table.rows[i++];
    if (with_def) {
      cursor.GetFieldAt(offset, Field::kWE, word);
      // Without its NUL: the rest of the column stays padded with spaces.
      PutRowText(row, 0, word, static_cast<int32_t>(std::strlen(word)));
      cursor.GetFieldAt(offset, Field::kDEF, row + w);
    } else {
      cursor.GetFieldAt(offset, Field::kWE, row);
    }
  });
  SortRows(table.rows, rows_needed);
  const int count = CountDistinctRows(table.rows, rows_needed);
  FreeRowTable(&table);
  return count;
}

}  // namespace

int CountDistinctRows(char* const* rows, int count) {
  if (count <= 0) return 0;
  int i = 1;
  while (i < count && rows[i][0] == ' ') ++i;
  int distinct = rows[0][0] != ' ' ? 1 : 0;
  for (; i < count; ++i) {
    if (std::strcmp(rows[i], rows[i - 1]) != 0) ++distinct;
  }
  return distinct;
}

int32_t KnowledgeBase::GetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids) const {
  const int s = FindSememe(sememe);
  if (s < 0 || id < 1 || id > GetRecordCount()) return 0;
  const RecordSet& records = image_->records();
  const Int32View postings = image_->sememe_role_postings();
  char want[kDefTextSize];
  ReadRecordField(Names(), records.At(id), Field::kDEF, want);
  const std::string_view text(want);
  const std::string_view encoded = RecordEncodedDef(records.At(id));
  int written = 0;
  const PostingRun run = SememeRoleRun(image_->sememe_role_starts(), static_cast<uint16_t>(s), 0);
  // A build never posts more than VELTRA_DITTO_IDS ids under one pair, and the host's array
  // holds that many: a longer run in a loaded file stops there.
  constexpr int32_t kAhead = 8;  // records asked for this far ahead, to overlap their reads
  for (int32_t p = run.begin; p < run.end && written < VELTRA_DITTO_IDS; ++p) {
    if (p + kAhead < run.end) {
      __builtin_prefetch(records.At(postings[static_cast<size_t>(p + kAhead)]));
    }
    const int32_t c = postings[static_cast<size_t>(p)];
    if (!IsCurrentId(c)) continue;
    const uint8_t* record = records.At(c);
    // The same encoded bytes decode to the same text.
    if (RecordEncodedDef(record) == encoded || DefTextEquals(Names(), record + record[10], text)) {
      ids[written++] = c;
    }
  }
  return written;
}

int32_t KnowledgeBase::GetUnDittoWord(int32_t id, int32_t language, int32_t* ids) const {
  if (id < 1 || id > GetRecordCount()) return 0;
  const RecordCursor cursor = Cursor();
  char def[kDefTextSize], word[kFieldBufferSize];
  const int32_t offset = image_->records().offsets[id];
  cursor.GetFieldAt(offset, Field::kDEF, def);
  auto same_word = std::make_unique<HitList>();
  same_word->count = 0;
  if (language == VELTRA_ENGLISH) {
    FindEnglishExact(cursor.GetFieldAt(offset, Field::kWE, word), same_word.get());
  } else {
    FindChineseExact(cursor.GetFieldAt(offset, Field::kWC, word), same_word.get());
  }
  return SelectByDEF(same_word.get(), def, ids);
}

int32_t KnowledgeBase::SameWordRunLength(const char* text, int32_t first) const {
  const RecordSet& records = image_->records();
  char word[kFieldBufferSize];
  for (int32_t i = first + 1; i <= records.count; ++i) {
    if (std::strcmp(ReadRecordField(Names(), records.At(i), Field::kWC, word), text) != 0) {
      return i - first;
    }
  }
  return records.count + 1 - first;
}

bool KnowledgeBase::UnitMatchesRecord(const uint8_t* unit, int32_t id) const {
  static constexpr struct {
    const char* tag;
    Field field;
  } kCompared[] = {
      {"DEF=", Field::kDEF}, {"W_E=", Field::kWE}, {"G_C=", Field::kGC}, {"G_E=", Field::kGE}};
  char want[kFieldBufferSize], have[kDefTextSize];
  for (const auto& c : kCompared) {
    if (UnitField(want, unit, c.tag) == nullptr) return false;  // a unit without the line
    ReadRecordField(Names(), image_->records().At(id), c.field, have);
    if (std::strcmp(want, have) != 0) return false;
  }
  return true;
}

int32_t KnowledgeBase::SameRecordID(const uint8_t* unit) const {
  char word[kFieldBufferSize];
  if (UnitField(word, unit, "W_C=") == nullptr) return 0;
  const int32_t first = FirstRecordOfWord(word);
  if (first < 1 || first > GetRecordCount()) return 0;
  const int32_t n = SameWordRunLength(word, first);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t id = first + k;
    if (RecordNo(id) >= 0 && UnitMatchesRecord(unit, id)) return id;
  }
  return 0;
}

int KnowledgeBase::LongestEnglishWord() const {
  const RecordCursor cursor = Cursor();
  char word[kFieldBufferSize];
  int longest = 0;
  WalkCurrentRecords(*this, [&](int32_t offset) {
    const int n = static_cast<int>(std::strlen(cursor.GetFieldAt(offset, Field::kWE, word)));
    if (n > longest) longest = n;
  });
  return longest;
}

int KnowledgeBase::LongestDefText() const {
  const RecordCursor cursor = Cursor();
  char def[kDefTextSize];
  int longest = 0;
  WalkCurrentRecords(*this, [&](int32_t offset) {
    const int n = static_cast<int>(std::strlen(cursor.GetFieldAt(offset, Field::kDEF, def)));
    if (n > longest) longest = n;
  });
  return longest;
}

int32_t KnowledgeBase::StatItemCount(uint16_t code) const {
  if (code < VELTRA_STAT_WC || code > VELTRA_STAT_WE_DEF) return 0;
  // The counts of the loaded image and names, while no record is marked: kept once counted.
  std::atomic<int32_t>& kept = counts_[code - VELTRA_STAT_WC];
  const bool unmarked = !edits_.marks().any();
  if (unmarked && kept.load(std::memory_order_relaxed) >= 0) {
    return kept.load(std::memory_order_relaxed);
  }
  int32_t count = 0;
  switch (code) {
    case VELTRA_STAT_WC:
      count = CountRunsInOrder(*this, false);
      break;
    case VELTRA_STAT_WE:
      count = CountSortedRows(*this, false);
      break;
    case VELTRA_STAT_WC_DEF:
      count = CountRunsInOrder(*this, true);
      break;
    default:
      count = CountSortedRows(*this, true);
      break;
  }
  if (unmarked) kept.store(count, std::memory_order_relaxed);
  return count;
}

}  // namespace veltra
