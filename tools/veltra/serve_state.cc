// serve_state.cc: the shared dictionary's lock, trees and staged edits.
#include "serve_state.h"

namespace veltra_host {

ServedDictionary::ServedDictionary(Dictionary& dictionary)
    : dictionary_(dictionary), trees_(ReadTrees()) {}

// Keep the result in a named variable: a discarded one releases the lock at once.
ServedDictionary::ReadLock ServedDictionary::Reading() { return ReadLock(lock_); }

std::unique_lock<std::shared_mutex> ServedDictionary::Changing() {
  return std::unique_lock<std::shared_mutex>(lock_);
}

ServedDictionary::TreeLock ServedDictionary::UsingTreeCursor() {
  // Always the shared lock first, then the cursor. The members are destroyed in reverse, so the
  // cursor is released first.
  ReadLock reading = Reading();
  return {std::move(reading), std::unique_lock<std::mutex>(tree_cursor_)};
}

// Call it under a lock. Several units for one record give one id.
std::set<int32_t> ServedDictionary::StagedRecords() const {
  std::set<int32_t> records;
  for (const Unit& unit : staged_) {
    if (unit.edited > 0) records.insert(unit.edited);
  }
  return records;
}

}  // namespace veltra_host
