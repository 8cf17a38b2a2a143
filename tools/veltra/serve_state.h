// serve_state.h: the dictionary as the web server's threads share it.
//
// A request holds the lock across all its library calls, because the library's state spans
// calls: a search's ids are read back one by one, and a commit renumbers every record; the
// tree cursor and a drawing belong to one caller from start to end; staging marks records
// that every later read sees; loading, committing and the export change the current
// directory. Reads share the lock; staging, committing, reloading, the tree cursor, drawings
// and the export take it alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "edit_staging.h"
#include "library.h"
#include "trees.h"

namespace veltra_host {

class ServedDictionary {
 public:
  // Reads the trees once: a commit writes them back unchanged, so they hold for the whole run.
  explicit ServedDictionary(Dictionary& dictionary);

  // For requests that only read (searches, records, counts, the DEF checker). Until the
  // library takes calls from several threads at once, they too take the lock alone.
  using ReadLock = std::unique_lock<std::shared_mutex>;
  ReadLock Reading();
  // For everything else.
  std::unique_lock<std::shared_mutex> Changing();

  // Under either lock.
  Dictionary& dictionary() { return dictionary_; }
  const Trees& trees() const { return trees_; }
  // The units staged since the last commit, in staging order (change them only when
  // Changing), and the records they edit.
  std::vector<Unit>& staged() { return staged_; }
  std::set<int32_t> StagedRecords() const;

 private:
  Dictionary& dictionary_;
  const Trees trees_;
  std::vector<Unit> staged_;
  std::shared_mutex lock_;
};

}  // namespace veltra_host
