// edit_session.h: a small loaded dictionary of real Chinese words to stage edits against.
//
//   EditSession s;                       // writes and loads the seven words below
//   s.Stage(s.Unit("马", {.wc = "母马", ...}), VELTRA_OP_MODIFY);
//   VCommitUpdatedUnit();
//
// Ids change at every commit, so records are found by their W_C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "support/temp_dir.h"

namespace veltra::test {

// 大 工人 花 马 人 书 水, in this (GBK) order, ids 1 to 7.
const std::vector<Entry>& SevenWords();
// Words outside SevenWords that the name table also knows (their DEFs are registered).
const std::vector<Entry>& MoreWords();
// The entry of SevenWords() or MoreWords() with this W_C (UTF-8).
const Entry& Word(const std::string& wc);

// The W_C (UTF-8) of every record of the Veltra.idx in the current directory, in id order, as a
// fresh engine loads it.
std::vector<std::string> WordsOnDisk();

class EditSession {
 public:
  // Writes SevenWords() (or entries) with every name of MoreWords(), and loads them.
  EditSession();
  explicit EditSession(const std::vector<Entry>& entries);

  // The id of the record whose W_C (UTF-8) is wc, read through VGetItem; 0 if none.
  int32_t IdOf(const std::string& wc) const;
  // The text unit of entry, its NO. naming the current record with W_C target ("" for 0).
  std::string Unit(const std::string& target, const Entry& entry) const;
  // VSaveTempUnit of the unit text.
  bool Stage(const std::string& unit, uint32_t operation) const;
  // W_C of every record, in id order, as UTF-8.
  std::vector<std::string> Words() const;

 private:
  TempDir dir_;
};

}  // namespace veltra::test
