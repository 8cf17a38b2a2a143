// exports.cc: the nineteen exported functions.
//
// Each forwards to one operation of the single engine and returns its result unchanged. Two
// things are added here. The state check makes every call safe in any state: with no index
// loaded, or with a null pointer where text or an output is needed, a call returns its failure
// value and touches nothing. And the boundary is a wall: no C++ exception (out of memory
// included) crosses into a C or Python host, where it would end the process; a call that
// throws returns its failure value, and the operations leave the engine as it was when they
// throw. Each takes its calling convention (VELTRA_CALL, stdcall on Windows) from its
// declaration in veltra.h.
#include "engine/knowledge_base.h"
#include "veltra.h"

using veltra::Engine;

namespace {

template <typename Result, typename Call>
Result Guard(Result failure, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

template <typename Call>
void Guard(Call call) noexcept {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

VELTRA_EXPORT int32_t VInitial(const char* path, unsigned char mode) {
  return Guard(0, [&] { return Engine().LoadData(path, mode) ? Engine().GetRecordCount() : 0; });
}

VELTRA_EXPORT int32_t VSearchWord(const char* word, HitList* hits, int32_t mode) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || word == nullptr || hits == nullptr) return 0;
    return Engine().SearchWord(word, hits, mode);
  });
}

VELTRA_EXPORT int32_t VSearchDEF(const char* word, HitGroup* groups, int32_t mode) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
    return Engine().SearchDEF(word, groups, mode);
  });
}

VELTRA_EXPORT int32_t VSearchRelative(const char* word, HitGroup* groups, int32_t mode) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
    return Engine().SearchRelative(word, groups, mode);
  });
}

VELTRA_EXPORT char* VGetItem(uint32_t id, unsigned char selector, char* buffer) {
  return Guard(static_cast<char*>(nullptr), [&]() -> char* {
    if (!Engine().Loaded() || buffer == nullptr) return nullptr;
    return Engine().GetItem(id, selector, buffer);
  });
}

VELTRA_EXPORT int32_t VSameRecordID(const void* unit) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || unit == nullptr) return 0;
    return Engine().SameRecordID(static_cast<const uint8_t*>(unit));
  });
}

VELTRA_EXPORT int32_t VGetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || sememe == nullptr || ids == nullptr) return 0;
    return Engine().GetUnDittoDEF(id, sememe, ids);
  });
}

VELTRA_EXPORT int32_t VGetUnDittoWord(int32_t id, int32_t language, int32_t* ids) {
  return Guard(0, [&] {
    if (!Engine().Loaded() || ids == nullptr) return 0;
    return Engine().GetUnDittoWord(id, language, ids);
  });
}

VELTRA_EXPORT int32_t VStatItemCount(uint16_t code) {
  return Guard(0, [&] {
    if (!Engine().Loaded()) return 0;
    return Engine().StatItemCount(code);
  });
}

VELTRA_EXPORT VBool VVerifyDEF(const char* def, int32_t length, int32_t* position,
                               int32_t* error_length) {
  return Guard(VBool{0}, [&]() -> VBool {
    // Needs only the name tables, so it also works after a names-only load.
    if (def == nullptr || length < 0 || position == nullptr || error_length == nullptr) return 0;
    return Engine().VerifyDEF(def, length, position, error_length) ? 1 : 0;
  });
}

VELTRA_EXPORT VBool VSaveTempUnit(const char* unit, uint16_t length, uint32_t operation) {
  return Guard(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded() || unit == nullptr) return 0;
    return Engine().SaveTempUnit(unit, length, operation) ? 1 : 0;
  });
}

VELTRA_EXPORT int32_t VCommitUpdatedUnit(void) {
  return Guard(0, [&] {
    if (!Engine().Loaded()) return 0;
    return Engine().CommitUpdatedUnit();
  });
}

VELTRA_EXPORT void VExportVeltra(void) {
  Guard([&] {
    if (Engine().Loaded()) Engine().ExportVeltra();
  });
}

VELTRA_EXPORT void VPutNewTree(int32_t tree) {
  Guard([&] {
    if (Engine().Loaded()) Engine().PutNewTree(tree);
  });
}

VELTRA_EXPORT int32_t VNextTreeNodeDepth(void) {
  // With no trees there is no next node: the end-of-tree depth.
  return Guard(int32_t{VELTRA_TREE_END}, [&] {
    if (!Engine().Loaded()) return int32_t{VELTRA_TREE_END};
    return Engine().NextTreeNodeDepth();
  });
}

VELTRA_EXPORT const char* VGetNewNode(void) {
  return Guard(static_cast<const char*>(nullptr), [&]() -> const char* {
    if (!Engine().Loaded()) return nullptr;
    return Engine().GetNewNode();
  });
}

VELTRA_EXPORT VBool VLocateNode(int32_t tree, int32_t* depth, int32_t* positions,
                                const char* name) {
  return Guard(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded() || depth == nullptr || positions == nullptr || name == nullptr) {
      return 0;
    }
    return Engine().LocateNode(tree, depth, positions, name) ? 1 : 0;
  });
}

VELTRA_EXPORT VBool VExportTree(int32_t code) {
  return Guard(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded()) return 0;
    return Engine().ExportTree(code) ? 1 : 0;
  });
}

VELTRA_EXPORT void VSaveOntologyTree(const char* path) {
  Guard([&] {
    if (Engine().Loaded() && path != nullptr) Engine().SaveOntologyTree(path);
  });
}

}  // extern "C"
