// knowledge_base.cc: construction, reset and destruction of the engine, and its one instance.
#include "engine/knowledge_base.h"

#include <cstring>

namespace veltra {

KnowledgeBase::KnowledgeBase() {
  IndexImage = nullptr;
  TreeText = nullptr;
  std::memset(DataPath, 0, sizeof DataPath);
  std::memset(BranchOpen, 0, sizeof BranchOpen);
  Reset();
}

KnowledgeBase::~KnowledgeBase() {
  delete[] IndexImage;
  IndexImage = nullptr;
  ReleaseWorkBuffers();
  // A drawing started and never saved is released with the engine.
  delete[] TreeText;
  TreeText = nullptr;
}

void KnowledgeBase::Reset() {
  RecordArea = nullptr;
  TreeArea = nullptr;
  HitCounters = nullptr;
  ValuePairKeys = UInt16Array();
  ValuePairValues = UInt16Array();
  HeadPairKeys = UInt16Array();
  HeadPairValues = UInt16Array();
  RecordOffsets = Int32Array();
  SememeRolePostings = Int32Array();
  CharPostings = Int32Array();
  WordKeyStarts = Int32Array();
  WordKeyPostings = Int32Array();
  TreeText = nullptr;
  TempUnits = nullptr;
  RecordCount = 0;
  ValuePairCount = 0;
  HeadPairCount = 0;
  TreeCursor = 0;
  TempUnitBytes = 0;
  TempUnitCount = 0;
  std::memset(SememeNames, 0, sizeof SememeNames);
  std::memset(RoleNames, 0, sizeof RoleNames);
  std::memset(KeySememes, 0, sizeof KeySememes);
  std::memset(SememeRoleStarts, 0, sizeof SememeRoleStarts);
  std::memset(TreeStarts, 0, sizeof TreeStarts);
  std::memset(CharStarts, 0, sizeof CharStarts);
  RecordCursor.Init(&RecordArea, &SememeNames, &RoleNames);
}

void KnowledgeBase::ReleaseWorkBuffers() {
  delete[] HitCounters;
  HitCounters = nullptr;
  delete[] TempUnits;
  TempUnits = nullptr;
}

namespace {
// Built by static initialisation when the library is loaded, destroyed by the exit handlers
// when it is unloaded.
KnowledgeBase instance;
}  // namespace

KnowledgeBase& Engine() { return instance; }

}  // namespace veltra
