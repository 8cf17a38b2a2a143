// exports.cc: the nineteen exported functions.
//
// Each forwards to one operation of the single engine and returns its result unchanged. The
// only thing added here is the state check that makes every call safe in any state: with no
// index loaded, or with a null pointer where text or an output is needed, a call returns its
// failure value and touches nothing. Each takes its calling convention (VELTRA_CALL, stdcall on
// Windows) from its declaration in veltra.h.
#include "engine/knowledge_base.h"
#include "veltra.h"

using veltra::Engine;

extern "C" {

VELTRA_EXPORT int32_t VInitial(const char* path, unsigned char mode) {
  return Engine().LoadData(path, mode) ? Engine().GetRecordCount() : 0;
}

VELTRA_EXPORT int32_t VSearchWord(const char* word, HitList* hits, int32_t mode) {
  if (!Engine().Loaded() || word == nullptr || hits == nullptr) return 0;
  return Engine().SearchWord(word, hits, mode);
}

VELTRA_EXPORT int32_t VSearchDEF(const char* word, HitGroup* groups, int32_t mode) {
  if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
  return Engine().SearchDEF(word, groups, mode);
}

VELTRA_EXPORT int32_t VSearchRelative(const char* word, HitGroup* groups, int32_t mode) {
  if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
  return Engine().SearchRelative(word, groups, mode);
}

VELTRA_EXPORT char* VGetItem(uint32_t id, unsigned char selector, char* buffer) {
  if (!Engine().Loaded() || buffer == nullptr) return nullptr;
  return Engine().GetItem(id, selector, buffer);
}

VELTRA_EXPORT int32_t VSameRecordID(const void* unit) {
  if (!Engine().Loaded() || unit == nullptr) return 0;
  return Engine().SameRecordID(static_cast<const uint8_t*>(unit));
}

VELTRA_EXPORT int32_t VGetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids) {
  if (!Engine().Loaded() || sememe == nullptr || ids == nullptr) return 0;
  return Engine().GetUnDittoDEF(id, sememe, ids);
}

VELTRA_EXPORT int32_t VGetUnDittoWord(int32_t id, int32_t language, int32_t* ids) {
  if (!Engine().Loaded() || ids == nullptr) return 0;
  return Engine().GetUnDittoWord(id, language, ids);
}

VELTRA_EXPORT int32_t VStatItemCount(uint16_t code) {
  if (!Engine().Loaded()) return 0;
  return Engine().StatItemCount(code);
}

VELTRA_EXPORT VBool VVerifyDEF(const char* def, int32_t length, int32_t* position,
                               int32_t* error_length) {
  // Needs only the name tables, so it also works after a names-only load.
  if (def == nullptr || length < 0 || position == nullptr || error_length == nullptr) return 0;
  return Engine().VerifyDEF(def, length, position, error_length) ? 1 : 0;
}

VELTRA_EXPORT VBool VSaveTempUnit(const char* unit, uint16_t length, uint32_t operation) {
  if (!Engine().Loaded() || unit == nullptr) return 0;
  return Engine().SaveTempUnit(unit, length, operation) ? 1 : 0;
}

VELTRA_EXPORT int32_t VCommitUpdatedUnit(void) {
  if (!Engine().Loaded()) return 0;
  return Engine().CommitUpdatedUnit();
}

VELTRA_EXPORT void VExportVeltra(void) {
  if (!Engine().Loaded()) return;
  Engine().ExportVeltra();
}

VELTRA_EXPORT void VPutNewTree(int32_t tree) {
  if (!Engine().Loaded()) return;
  Engine().PutNewTree(tree);
}

VELTRA_EXPORT int32_t VNextTreeNodeDepth(void) {
  // With no trees there is no next node: the end-of-tree depth.
  if (!Engine().Loaded()) return 255;
  return Engine().NextTreeNodeDepth();
}

VELTRA_EXPORT const char* VGetNewNode(void) {
  if (!Engine().Loaded()) return nullptr;
  return Engine().GetNewNode();
}

VELTRA_EXPORT VBool VLocateNode(int32_t tree, int32_t* depth, int32_t* positions,
                                const char* name) {
  if (!Engine().Loaded() || depth == nullptr || positions == nullptr || name == nullptr) return 0;
  return Engine().LocateNode(tree, depth, positions, name) ? 1 : 0;
}

VELTRA_EXPORT VBool VExportTree(int32_t code) {
  if (!Engine().Loaded()) return 0;
  return Engine().ExportTree(code) ? 1 : 0;
}

VELTRA_EXPORT void VSaveOntologyTree(const char* path) {
  if (!Engine().Loaded() || path == nullptr) return;
  Engine().SaveOntologyTree(path);
}

}  // extern "C"
