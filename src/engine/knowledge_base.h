// knowledge_base.h: the engine object, all of the library's state in one plain object.
//
// There is one instance (Engine()), built when the library is loaded and destroyed when it is
// unloaded. Fixed-size tables are held inline; everything sized by the dictionary points into
// IndexImage, the whole Veltra.idx as read. The operations are grouped below by subsystem; each
// group's code lives in the folder named in its heading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "edit/temp_units.h"
#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "files/name_tables.h"
#include "records/record_cursor.h"
#include "veltra.h"

namespace veltra {

struct DefItems;

class KnowledgeBase {
 public:
  KnowledgeBase();
  ~KnowledgeBase();
  KnowledgeBase(const KnowledgeBase&) = delete;
  KnowledgeBase& operator=(const KnowledgeBase&) = delete;

  // ---- Lifecycle (engine/knowledge_base.cc) ----
  // Empties the engine without releasing anything; IndexImage, DataPath and BranchOpen stay.
  void Reset();
  // Frees HitCounters and the temporary unit store.
  void ReleaseWorkBuffers();
  int32_t GetRecordCount() const { return RecordCount; }
  // True while an index image is attached: the precondition of every export but VInitial.
  bool Loaded() const { return IndexImage != nullptr; }
  NameTables Names() const { return NameTables{&SememeNames, &RoleNames}; }

  // ---- Name tables (files/name_tables.cc) ----
  // Reads VeltraCDR.idx; false (after a message) when the file breaks its format.
  bool ReadNameTables();
  int FindSememe(const char* name) const;
  int FindRole(const char* name) const;
  bool ResolveKeySememes();

  // ---- Index image (files/index_image.cc) ----
  // The operation behind VInitial: true when the key sememes were resolved.
  bool LoadData(const char* path, uint8_t mode);
  // Reads and checks Veltra.idx into a new IndexImage; false (after a message) when it is bad.
  bool ReadIndexImage();
  void AttachIndexImage();
  // Writes Veltra.idx from the current tables; record_bytes is the size of the record area.
  void WriteIndexImage(int32_t record_bytes);

  // ---- Records (records/record_cursor.cc) ----
  // NO of record id, current or marked, without moving the cursor.
  int32_t RecordNo(int32_t id) const;

  // ---- Text units (records/text_unit.cc) ----
  // The cursor's current record as a text unit (buffer kItemBufferSize).
  char* RenderRecord(char* buffer);
  // Parses a text unit into a 256-byte record; ends the process on a broken unit.
  int32_t ParseUnit(const char* unit, uint8_t* record);

  // ---- Record text form (records/record_text.cc) ----
  char* GetItem(uint32_t id, uint8_t selector, char* buffer);
  void ExportVeltra();
  int32_t FindCurrentRecord(int32_t id, bool backward) const;
  char* FindTempUnit(int32_t id, uint8_t selector, char* buffer);

  // ---- DEF verification (records/def_verify.cc) ----
  bool VerifyDEF(const char* text, int32_t length, int32_t* position, int32_t* error_length);

  // ---- Search indexes (search/search_indexes.cc) ----
  // Rebuilds the three indexes from the current records. The three postings arrays are
  // allocated with new uint8_t[]; the caller frees them (delete[] on .bytes()) after writing
  // the index file.
  void BuildSearchIndexes();
  void BuildSememeRoleIndex();
  void BuildCharIndex();
  void BuildWordKeyIndex();

  // ---- Word search (search/word_search.cc) ----
  int32_t SearchWord(const char* query, HitList* hits, int32_t mode);
  int32_t SearchChinese(const char* query, HitList* hits, int32_t mode);
  int32_t SearchEnglish(const char* query, HitList* hits, int32_t mode);
  int32_t SearchSememe(const char* name, HitList* hits);
  // Ids of the current records whose W_C (W_E) equals text, ascending, unordered.
  int32_t FindChineseExact(const char* text, HitList* hits);
  int32_t FindEnglishExact(const char* text, HitList* hits);
  int32_t FirstRecordOfWord(const char* word);
  // The ordered exact search the DEF and relative searches start from: W_E equal to word when
  // english, else W_C; one hit per distinct word and DEF text.
  int32_t SearchExactWord(const char* word, bool english, HitList* hits);
  // The stages of a word search. The candidates are the records holding every character (word
  // key) of the query and, for a longer query, the query itself, ascending; 0 when the search
  // gives up at its limit. Both set hits->record_area.
  int32_t ChineseCandidates(const char* query, HitList* hits, int32_t* candidates);
  int32_t EnglishCandidates(const char* query, HitList* hits, int32_t* candidates);
  // Writes the candidates that match by mode to hits->ids (candidates may be hits->ids).
  void FilterByMode(const char* query, HitList* hits, const int32_t* candidates, int32_t count,
                    int32_t mode);

  // ---- Result ordering (search/result_order.cc) ----
  // True for an id of a record that is current (1 to RecordCount, NO not marked): only such
  // records reach a result.
  bool IsCurrentId(int32_t id) const;
  void OrderHitListByChinese(HitList* hits);
  void OrderHitListByEnglish(HitList* hits);
  void OrderHitGroupByChinese(HitGroup* group);
  void OrderHitGroupByEnglish(HitGroup* group);
  int32_t OrderSememeHits(HitList* hits);
  // Ids of hits, in order, whose DEF text equals def; out holds hits->count ids.
  int32_t SelectByDEF(const HitList* hits, const char* def, int32_t* out);

  // ---- DEF search (search/def_search.cc) ----
  int32_t SearchDEF(const char* word, HitGroup* groups, int32_t mode);
  // Appends to group, from place *running on, the current records whose DEF has header and
  // the items; stops at kGroupIds ids. Sets the group's count to *running.
  void MatchItems(HitGroup* group, uint8_t header, const DefItems& items, int* running);
  // Keep the group's ids whose W_E (W_C, DEF extra text) equals that of record source.
  void KeepSameEnglishWord(HitGroup* group, int32_t source);
  void KeepSameChineseWord(HitGroup* group, int32_t source);
  void KeepSameExtraText(HitGroup* group, int32_t source);

  // ---- Relative search (search/relative_search.cc) ----
  int32_t SearchRelative(const char* word, HitGroup* groups, int32_t mode);
  // Head sememes of the hits' plain DEFs with the hit each came from (kMaxHeads at most).
  int CollectHeads(const HitList& hits, uint16_t* heads, int32_t* sources);
  // Fill groups[*group] with the head's candidates that the relation selects; on a match the
  // group is ordered and *group advances.
  void MatchMarkedHead(HitGroup* groups, uint16_t head, int* group, uint8_t mark, uint16_t key,
                       bool english);
  void MatchMarkedSecond(HitGroup* groups, uint16_t head, int* group, uint8_t mark, uint16_t key,
                         bool english);
  void MatchKeySet(HitGroup* groups, uint16_t head, int* group, uint8_t mark, const uint16_t* keys,
                   int key_count, bool english);

  // ---- Ditto lookups and statistics (search/ditto_stats.cc) ----
  int32_t GetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids);
  int32_t GetUnDittoWord(int32_t id, int32_t language, int32_t* ids);
  int32_t SameRecordID(const uint8_t* unit);
  int32_t StatItemCount(uint16_t code);
  // Consecutive ids from first on whose W_C equals text (marked records included).
  int32_t SameWordRunLength(const char* text, int32_t first);
  // Record id has the unit's DEF text, W_E, G_C and G_E.
  bool UnitMatchesRecord(const uint8_t* unit, int32_t id);
  // Longest W_E and longest DEF text among the current records.
  int LongestEnglishWord();
  int LongestDefText();

  // ---- Temporary unit store (edit/temp_units.cc) ----
  // Stages a unit (append 0, modify kNoModified, delete kNoDeleted). False, with nothing
  // staged or marked, for a unit a commit could not apply.
  bool SaveTempUnit(const char* text, uint16_t length, uint32_t operation);
  // Makes room for one more unit of length bytes.
  void GrowTempUnits(uint16_t length);
  // Stores the unit with its operation word (append or modify) over its NO. digits.
  void AppendTempUnit(const char* text, uint16_t length, int32_t id, uint32_t operation);
  // Writes "DELETE" over the earlier units of record id (never those of id 0).
  void SupersedeUnits(int32_t id);
  // Staged units, latest last: the id and the stored unit (16-bit length, then the text).
  int32_t TempUnitId(int index) const;
  const uint8_t* TempUnitAt(int index) const;

  // ---- Commit (edit/commit.cc) ----
  // Applies every staged unit, rewrites Veltra.idx and reloads it: the new RecordCount, or
  // 0 when nothing was committed.
  int32_t CommitUpdatedUnit();

  // ---- Ontology trees (tree/ontology_tree.cc) ----
  void PutNewTree(int32_t tree);
  int32_t NextTreeNodeDepth();
  const char* GetNewNode();
  bool LocateNode(int32_t tree, int32_t* depth, int32_t* positions, const char* name);
  bool ExportTree(int32_t code);
  void SaveOntologyTree(const char* path);
  // Bytes of the drawing in TreeText, its NUL not counted; meaningful while TreeText is held.
  int32_t TreeTextLength = 0;

  // ---- Fields, in their documented order ----
  SememeNameTable SememeNames;
  RoleNameTable RoleNames;
  char DataPath[128];
  uint8_t* RecordArea;
  uint8_t* TreeArea;
  uint8_t* HitCounters;  // RecordCount + 1 bytes, owned
  uint16_t KeySememes[kKeySememeCount];
  uint16_t ValuePairCount;
  uint16_t HeadPairCount;
  UInt16Array ValuePairKeys;
  UInt16Array ValuePairValues;
  UInt16Array HeadPairKeys;
  UInt16Array HeadPairValues;
  int32_t SememeRoleStarts[kPairCount];
  int32_t TreeStarts[kTreeStartSlots];
  int32_t TreeCursor;
  int32_t CharStarts[kCharCodeCount];
  Int32Array WordKeyStarts;
  int32_t RecordCount;
  Int32Array RecordOffsets;
  Int32Array SememeRolePostings;
  Int32Array CharPostings;
  Int32Array WordKeyPostings;
  veltra::RecordCursor RecordCursor;
  TempUnitStore* TempUnits;  // null while nothing is staged, owned
  int32_t TempUnitBytes;     // 4 per unit plus its stored form (2 + length)
  int32_t TempUnitCount;     // wide enough for a large batch of appends
  char* TreeText;            // kTreeTextSize bytes while a drawing is under way, owned
  uint8_t BranchOpen[kTreeDepths];
  uint8_t* IndexImage;  // the whole Veltra.idx as read, owned
};

// The library's single instance.
KnowledgeBase& Engine();

}  // namespace veltra
