// knowledge_base.h: the engine object, all of the library's state in one object.
//
// There is one instance (Engine()), made on first use. It holds the name tables, the key
// sememes, the loaded Image (files/image.h), which is never written, the EditSession of staged
// units and marks beside it, and the tree cursor and drawing. The operations are grouped below
// by subsystem; each group's code lives in the folder named in its heading.
//
// Only these operations change the engine: LoadData, SaveTempUnit, CommitUpdatedUnit,
// AdoptImage, and the tree walks and drawing (PutNewTree, GetNewNode, LocateNode, ExportTree,
// SaveOntologyTree). Every other operation is const: a search keeps its cursor, counters and
// work buffers in the call, so searches share no mutable state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "edit/edit_session.h"
#include "engine/le_bytes.h"
#include "engine/limits.h"
#include "files/image.h"
#include "files/name_tables.h"
#include "records/record_cursor.h"
#include "tree/ontology_tree.h"
#include "veltra.h"

namespace veltra {

struct DefItems;
struct EnglishQuery;

class KnowledgeBase {
 public:
  KnowledgeBase();
  ~KnowledgeBase();
  KnowledgeBase(const KnowledgeBase&) = delete;
  KnowledgeBase& operator=(const KnowledgeBase&) = delete;

  // ---- Lifecycle (engine/knowledge_base.cc) ----
  // True while an index image is loaded: the precondition of every export but VInitial and
  // VVerifyDEF.
  bool Loaded() const { return image_ != nullptr; }
  int32_t GetRecordCount() const { return image_ != nullptr ? image_->record_count() : 0; }
  const Image* image() const { return image_.get(); }
  NameTables Names() const { return names_.view(); }
  const uint16_t* KeySememes() const { return key_sememes_; }
  const char* DataPath() const { return data_path_; }
  const EditSession& Edits() const { return edits_; }
  const TreeState& Trees() const { return tree_; }
  // Empties the engine: the image, the name tables, the key sememes, the staged edits, the
  // tree cursor and the drawing. The data path and the open branches stay.
  void Empty();
  // Makes image the loaded one, as a commit does with the image it built: the staged edits,
  // the tree cursor and the drawing go, the name tables and key sememes stay. origin is the
  // identity of the Veltra.idx that holds these bytes, when known.
  void AdoptImage(std::unique_ptr<const Image> image,
                  std::optional<FileIdentity> origin = std::nullopt);
  // The identity of the Veltra.idx the loaded image was read from or written to, if known: a
  // commit writes only over that file (files/index_file_lock.h).
  const std::optional<FileIdentity>& ImageOrigin() const { return image_origin_; }

  // ---- Name tables (files/name_tables.cc, files/name_search.cc) ----
  // Reads VeltraCDR.idx; false (after a message, the tables emptied) when it breaks its format.
  bool ReadNameTables();
  int FindSememe(const char* name) const;
  int FindRole(const char* name) const;
  bool ResolveKeySememes();

  // ---- Index image (files/index_image.cc) ----
  // The operation behind VInitial: true when the key sememes were resolved.
  bool LoadData(const char* path, uint8_t mode);

  // ---- Records (records/record_cursor.cc) ----
  // A cursor over the loaded records that sees the staged marks; it moves nowhere while
  // nothing is loaded.
  RecordCursor Cursor() const;
  // NO of record id (1 to the record count), current or marked.
  int32_t RecordNo(int32_t id) const { return edits_.marks().NoOf(image_->records().StoredNo(id)); }

  // ---- Text units (records/text_unit.cc) ----
  // The cursor's record as a text unit (buffer kItemBufferSize).
  char* RenderRecord(const RecordCursor& cursor, char* buffer) const;
  // Parses a text unit into a 256-byte record; ends the process on a broken unit.
  int32_t ParseUnit(const char* unit, uint8_t* record) const;

  // ---- Record text form (records/record_text.cc) ----
  char* GetItem(uint32_t id, uint8_t selector, char* buffer) const;
  void ExportVeltra() const;
  int32_t FindCurrentRecord(int32_t id, bool backward) const;
  char* FindTempUnit(int32_t id, uint8_t selector, char* buffer) const;

  // ---- DEF verification (records/def_verify.cc) ----
  bool VerifyDEF(const char* text, int32_t length, int32_t* position, int32_t* error_length) const;

  // ---- Word search (search/word_search.cc) ----
  int32_t SearchWord(const char* query, HitList* hits, int32_t mode) const;
  int32_t SearchChinese(const char* query, HitList* hits, int32_t mode) const;
  int32_t SearchEnglish(const char* query, HitList* hits, int32_t mode) const;
  int32_t SearchSememe(const char* name, HitList* hits) const;
  // Ids of the current records whose W_C (W_E) equals text, ascending, unordered.
  int32_t FindChineseExact(const char* text, HitList* hits) const;
  int32_t FindEnglishExact(const char* text, HitList* hits) const;
  int32_t FirstRecordOfWord(const char* word) const;
  // The ordered exact search the DEF and relative searches start from: W_E equal to word when
  // english, else W_C; one hit per distinct word and DEF text.
  int32_t SearchExactWord(const char* word, bool english, HitList* hits) const;
  // The stages of a word search. The candidates are the records holding every character (word
  // key) of the query and, for a longer query, the query itself, ascending; 0 when the search
  // gives up at its limit. Both set hits->record_area.
  int32_t ChineseCandidates(const char* query, HitList* hits, int32_t* candidates) const;
  int32_t EnglishCandidates(const char* query, HitList* hits, int32_t* candidates) const;
  // The same for a query already split (search/word_keys.h).
  int32_t EnglishCandidates(const char* query, const EnglishQuery& split,
                            int32_t* candidates) const;
  // Writes the candidates that match by mode to hits->ids (candidates may be hits->ids).
  void FilterByMode(const char* query, HitList* hits, const int32_t* candidates, int32_t count,
                    int32_t mode) const;

  // ---- Result ordering (search/result_order.cc) ----
  // True for an id of a record that is current (1 to the record count, not marked): only such
  // records reach a result.
  bool IsCurrentId(int32_t id) const {
    return id >= 1 && id <= GetRecordCount() && RecordNo(id) >= 0;
  }
  // The same for a record of the loaded image, by its bytes (its NO is its id).
  bool IsCurrentRecord(const uint8_t* record) const {
    return edits_.marks().NoOf(LoadLe32(record + 1)) >= 0;
  }
  void OrderHitListByChinese(HitList* hits) const;
  void OrderHitListByEnglish(HitList* hits) const;
  void OrderHitGroupByChinese(HitGroup* group) const;
  void OrderHitGroupByEnglish(HitGroup* group) const;
  int32_t OrderSememeHits(HitList* hits) const;
  // Ids of hits, in order, whose DEF text equals def; out holds hits->count ids.
  int32_t SelectByDEF(const HitList* hits, const char* def, int32_t* out) const;

  // ---- DEF search (search/def_search.cc) ----
  int32_t SearchDEF(const char* word, HitGroup* groups, int32_t mode) const;
  // Appends to group, from place *running on, the current records whose DEF has header and
  // the items; stops at kGroupIds ids. Sets the group's count to *running.
  void MatchItems(HitGroup* group, uint8_t header, const DefItems& items, int* running) const;

  // ---- Relative search (search/relative_search.cc) ----
  int32_t SearchRelative(const char* word, HitGroup* groups, int32_t mode) const;
  // Head sememes of the hits' plain DEFs with the hit each came from (kMaxHeads at most).
  int CollectHeads(const HitList& hits, uint16_t* heads, int32_t* sources) const;
  // Fill groups[*group] with the head's candidates that the relation selects; on a match the
  // group is ordered and *group advances.
  void MatchMarkedHead(HitGroup* groups, uint16_t head, int* group, uint8_t mark, uint16_t key,
                       bool english) const;
  void MatchMarkedSecond(HitGroup* groups, uint16_t head, int* group, uint8_t mark, uint16_t key,
                         bool english) const;
  void MatchKeySet(HitGroup* groups, uint16_t head, int* group, uint8_t mark, const uint16_t* keys,
                   int key_count, bool english) const;

  // ---- Ditto lookups and statistics (search/ditto_stats.cc) ----
  int32_t GetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids) const;
  int32_t GetUnDittoWord(int32_t id, int32_t language, int32_t* ids) const;
  int32_t SameRecordID(const uint8_t* unit) const;
  int32_t StatItemCount(uint16_t code) const;
  // Consecutive ids from first on whose W_C equals text (marked records included).
  int32_t SameWordRunLength(const char* text, int32_t first) const;
  // Record id has the unit's DEF text, W_E, G_C and G_E.
  bool UnitMatchesRecord(const uint8_t* unit, int32_t id) const;
  // Longest W_E and longest DEF text among the current records.
  int LongestEnglishWord() const;
  int LongestDefText() const;

  // ---- Temporary unit store (edit/temp_units.cc) ----
  // Stages a unit (append 0, modify kNoModified, delete kNoDeleted). False, with nothing
  // staged or marked, for a unit a commit could not apply.
  bool SaveTempUnit(const char* text, uint16_t length, uint32_t operation);
  // Staged units, latest last: the id and the stored unit (16-bit length, then the text).
  int32_t TempUnitId(int index) const { return edits_.UnitId(index); }
  const uint8_t* TempUnitAt(int index) const { return edits_.UnitAt(index); }

  // ---- Commit (edit/commit.cc) ----
  // Applies every staged unit, rewrites Veltra.idx and adopts the image it wrote: the new
  // record count, or 0 when nothing was committed (and nothing changed).
  int32_t CommitUpdatedUnit();

  // ---- Ontology trees (tree/ontology_tree.cc) ----
  void PutNewTree(int32_t tree);
  int32_t NextTreeNodeDepth() const;
  const char* GetNewNode();
  bool LocateNode(int32_t tree, int32_t* depth, int32_t* positions, const char* name);
  bool ExportTree(int32_t code);
  void SaveOntologyTree(const char* path);
  // The tree state itself, for tests that set up a drawing by hand.
  TreeState* TEST_Trees() { return &tree_; }

 private:
  int32_t TreeStart(int32_t tree) const { return image_ != nullptr ? image_->tree_start(tree) : 0; }
  // Forgets the kept statistics, whenever the image or the name tables change.
  void ForgetCounts() const {
    for (auto& count : counts_) count.store(-1, std::memory_order_relaxed);
  }

  NameTableSet names_;
  uint16_t key_sememes_[kKeySememeCount] = {};
  char data_path_[128] = {};
  std::unique_ptr<const Image> image_;
  std::optional<FileIdentity> image_origin_;
  EditSession edits_;
  TreeState tree_;
  // The four statistics of the image and name tables as they are, once counted (-1: not
  // yet); the image is immutable, so they change only with it, the names or the marks.
  mutable std::atomic<int32_t> counts_[4] = {-1, -1, -1, -1};
};

// The library's single instance, made on first use, so that no order of static
// initialisation can reset it after a host has loaded a dictionary.
KnowledgeBase& Engine();

}  // namespace veltra
