// exports.cc: the nineteen exported functions.
//
// Each forwards to one operation of the single engine and returns its result unchanged. Three
// things are added here. The state check makes every call safe in any state: with no index
// loaded, or with a null pointer where text or an output is needed, a call returns its failure
// value and touches nothing. The boundary is a wall: no C++ exception (out of memory included)
// crosses into a C or Python host, where it would end the process; a call that throws returns
// its failure value, and the operations leave the engine as it was when they throw. And calls
// from several threads are safe: the reads and searches, which are const and keep their state
// in the call, share a reader-writer lock and run side by side; every call that changes the
// engine (load, staging, commit, the tree walks and drawing) and the text export, which writes
// a file, take it alone. Each takes its calling convention (VELTRA_CALL, stdcall on Windows)
// from its declaration in veltra.h.
#include <mutex>
#include <new>
#include <shared_mutex>

#include "engine/knowledge_base.h"
#include "veltra.h"

using veltra::Engine;

namespace {

std::shared_mutex& CallLock() {
  // Never destroyed, like the engine's Env: a host's exit handlers and static destructors,
  // which run after the library's own, may still call in.
  alignas(std::shared_mutex) static unsigned char storage[sizeof(std::shared_mutex)];
  static std::shared_mutex* const lock = new (storage) std::shared_mutex();
  return *lock;
}

// Whether this thread is inside a call. It can enter another only from an exit handler, after
// a fatal error ended the process during the first: that call still holds the lock, which it
// will never release, so the nested one runs without it (nothing else runs by then).
thread_local bool inside_call = false;

// Runs call under the lock (Shared: with the other reads; Exclusive: alone) and inside the
// wall; the lock itself failing is a failure like any other.
template <typename Lock, typename Result, typename Call>
Result Guarded(Result failure, Call call) noexcept {
  try {
    if (inside_call) return call();
    Lock lock(CallLock());
    inside_call = true;
    struct Leave {
      ~Leave() { inside_call = false; }
    } leave;
    return call();
  } catch (...) {
    return failure;
  }
}

template <typename Result, typename Call>
Result Shared(Result failure, Call call) noexcept {
  return Guarded<std::shared_lock<std::shared_mutex>>(failure, call);
}

template <typename Result, typename Call>
Result Exclusive(Result failure, Call call) noexcept {
  return Guarded<std::unique_lock<std::shared_mutex>>(failure, call);
}

template <typename Call>
void Exclusive(Call call) noexcept {
  Exclusive(0, [&] {
    call();
    return 0;
  });
}

}  // namespace

extern "C" {

VELTRA_EXPORT int32_t VInitial(const char* path, unsigned char mode) {
  return Exclusive(0,
                   [&] { return Engine().LoadData(path, mode) ? Engine().GetRecordCount() : 0; });
}

VELTRA_EXPORT int32_t VSearchWord(const char* word, HitList* hits, int32_t mode) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || word == nullptr || hits == nullptr) return 0;
    return Engine().SearchWord(word, hits, mode);
  });
}

VELTRA_EXPORT int32_t VSearchDEF(const char* word, HitGroup* groups, int32_t mode) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
    return Engine().SearchDEF(word, groups, mode);
  });
}

VELTRA_EXPORT int32_t VSearchRelative(const char* word, HitGroup* groups, int32_t mode) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || word == nullptr || groups == nullptr) return 0;
    return Engine().SearchRelative(word, groups, mode);
  });
}

VELTRA_EXPORT char* VGetItem(uint32_t id, unsigned char selector, char* buffer) {
  return Shared(static_cast<char*>(nullptr), [&]() -> char* {
    if (!Engine().Loaded() || buffer == nullptr) return nullptr;
    return Engine().GetItem(id, selector, buffer);
  });
}

VELTRA_EXPORT int32_t VSameRecordID(const void* unit) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || unit == nullptr) return 0;
    return Engine().SameRecordID(static_cast<const uint8_t*>(unit));
  });
}

VELTRA_EXPORT int32_t VGetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || sememe == nullptr || ids == nullptr) return 0;
    return Engine().GetUnDittoDEF(id, sememe, ids);
  });
}

VELTRA_EXPORT int32_t VGetUnDittoWord(int32_t id, int32_t language, int32_t* ids) {
  return Shared(0, [&] {
    if (!Engine().Loaded() || ids == nullptr) return 0;
    return Engine().GetUnDittoWord(id, language, ids);
  });
}

VELTRA_EXPORT int32_t VStatItemCount(uint16_t code) {
  return Shared(0, [&] {
    if (!Engine().Loaded()) return 0;
    return Engine().StatItemCount(code);
  });
}

VELTRA_EXPORT VBool VVerifyDEF(const char* def, int32_t length, int32_t* position,
                               int32_t* error_length) {
  return Shared(VBool{0}, [&]() -> VBool {
    // Needs only the name tables, so it also works after a names-only load.
    if (def == nullptr || length < 0 || position == nullptr || error_length == nullptr) return 0;
    return Engine().VerifyDEF(def, length, position, error_length) ? 1 : 0;
  });
}

VELTRA_EXPORT VBool VSaveTempUnit(const char* unit, uint16_t length, uint32_t operation) {
  return Exclusive(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded() || unit == nullptr) return 0;
    return Engine().SaveTempUnit(unit, length, operation) ? 1 : 0;
  });
}

VELTRA_EXPORT int32_t VCommitUpdatedUnit(void) {
  return Exclusive(0, [&] {
    if (!Engine().Loaded()) return 0;
    return Engine().CommitUpdatedUnit();
  });
}

VELTRA_EXPORT void VExportVeltra(void) {
  Exclusive([&] {
    if (Engine().Loaded()) Engine().ExportVeltra();
  });
}

VELTRA_EXPORT void VPutNewTree(int32_t tree) {
  Exclusive([&] {
    if (Engine().Loaded()) Engine().PutNewTree(tree);
  });
}

VELTRA_EXPORT int32_t VNextTreeNodeDepth(void) {
  // With no trees there is no next node: the end-of-tree depth.
  return Exclusive(int32_t{VELTRA_TREE_END}, [&] {
    if (!Engine().Loaded()) return int32_t{VELTRA_TREE_END};
    return Engine().NextTreeNodeDepth();
  });
}

VELTRA_EXPORT const char* VGetNewNode(void) {
  return Exclusive(static_cast<const char*>(nullptr), [&]() -> const char* {
    if (!Engine().Loaded()) return nullptr;
    return Engine().GetNewNode();
  });
}

VELTRA_EXPORT VBool VLocateNode(int32_t tree, int32_t* depth, int32_t* positions,
                                const char* name) {
  return Exclusive(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded() || depth == nullptr || positions == nullptr || name == nullptr) {
      return 0;
    }
    return Engine().LocateNode(tree, depth, positions, name) ? 1 : 0;
  });
}

VELTRA_EXPORT VBool VExportTree(int32_t code) {
  return Exclusive(VBool{0}, [&]() -> VBool {
    if (!Engine().Loaded()) return 0;
    return Engine().ExportTree(code) ? 1 : 0;
  });
}

VELTRA_EXPORT void VSaveOntologyTree(const char* path) {
  Exclusive([&] {
    if (Engine().Loaded() && path != nullptr) Engine().SaveOntologyTree(path);
  });
}

}  // extern "C"
