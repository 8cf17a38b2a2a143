// serve_state.h: the dictionary as the web server's threads share it.
//
// The library takes calls from several threads, but a request's calls form a sequence whose
// state must hold from the first to the last: a search's ids are read back one by one, and
// staging, a commit or a reload changes what every id reads as (and frees the hit lists'
// memory). Reads therefore share the lock; staging, committing, reloading and the export
// (which changes the process's current directory) take it alone. The tree cursor is the
// library's one for all callers: a tree walk or a drawing reads, and takes the cursor too.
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

  // For requests that only read: searches, records, counts.
  using ReadLock = std::shared_lock<std::shared_mutex>;
  ReadLock Reading();
  // For everything that stages, commits or reloads.
  std::unique_lock<std::shared_mutex> Changing();
  // For a tree walk (the locator among them) or a drawing.
  struct TreeLock {
    ReadLock reading;
    std::unique_lock<std::mutex> cursor;
  };
  TreeLock UsingTreeCursor();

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
  std::mutex tree_cursor_;
};

}  // namespace veltra_host
