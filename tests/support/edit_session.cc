// edit_session.cc: the loaded dictionary the editing tests start from.
#include "support/edit_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/knowledge_base.h"
#include "support/gbk.h"
#include "veltra.h"

namespace veltra::test {

namespace {

// A noun (or, for 大, an adjective) with its English word and DEF.
Entry Noun(const char* wc, const char* we, const char* def, const char* ec = "") {
  // The word class goes into both G_C and G_E, so the two languages agree on it.
  const bool adjective = std::string(wc) == "大";
  return Entry{wc, adjective ? "ADJ" : "N", ec, we, adjective ? "ADJ" : "N", "", def};
}

}  // namespace

const std::vector<Entry>& SevenWords() {
  static const std::vector<Entry> words = {
      Noun("大", "big", "aValue|属性值"),
      Noun("工人", "worker", "human|人,occupation|职位", "老工人"),
      Noun("花", "flower", "FlowerGrass|花草"),
      Noun("马", "horse", "livestock|牲畜"),
      Noun("人", "person", "human|人"),
      Noun("书", "book", "readings|读物", "一本书"),
      Noun("水", "water", "liquid|液"),
  };
  return words;
}

const std::vector<Entry>& MoreWords() {
  static const std::vector<Entry> words = {
      Noun("母马", "mare", "livestock|牲畜,female|女"),
      Noun("骏马", "steed", "livestock|牲畜,desired|良"),
      Noun("草", "grass", "FlowerGrass|花草"),
      Noun("树", "tree", "tree|树"),
      Noun("鱼", "fish", "fish|鱼"),
  };
  return words;
}

// Searches SevenWords first, then MoreWords. An unknown word ends the program after the failure is
// recorded, since there is no entry to return a reference to.
const Entry& Word(const std::string& wc) {
  for (const auto* list : {&SevenWords(), &MoreWords()}) {
    for (const Entry& e : *list) {
      if (e.wc == wc) return e;
    }
  }
  ADD_FAILURE() << "no test word " << wc;
  std::abort();
}

// Loads the files into an engine of its own, so neither the records nor the staged edits of the
// shared engine show up in the result.
std::vector<std::string> WordsOnDisk() {
  auto kb = std::make_unique<KnowledgeBase>();
  EXPECT_TRUE(kb->LoadData(nullptr, VELTRA_LOAD_ALL));
  std::vector<std::string> words;
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1; id <= kb->GetRecordCount(); ++id) {
    const char* wc = kb->GetItem(static_cast<uint32_t>(id), VELTRA_ITEM_WC, buffer);
    // An unreadable record still takes its place in the list, so element i stays the record with
    // id i + 1.
    words.push_back(wc == nullptr ? "(null)" : Utf8(wc));
  }
  return words;
}

EditSession::EditSession() : EditSession(SevenWords()) {}

// Builds the dictionary from entries, but registers the sememes of both word lists whichever
// entries are given. The data members exist before this body runs, so dir_ is in place when the
// files are written.
EditSession::EditSession(const std::vector<Entry>& entries) {
  Dictionary d;
  for (const Entry& e : entries) d.Add(e);
  // Every sememe of the test words, so that any of them can be staged.
  std::vector<std::string> sememes;
  for (const auto* list : {&SevenWords(), &MoreWords()}) {
    for (const Entry& e : *list) {
      // Cuts the DEF at its commas: "human|人,occupation|职位" gives two names. When no comma is
      // left, min turns npos into the text's size; the last piece is taken, and start then lies
      // past the end and stops the loop.
      for (size_t start = 0, comma; start <= e.def.size(); start = comma + 1) {
        comma = std::min(e.def.find(',', start), e.def.size());
        sememes.push_back(e.def.substr(start, comma - start));
      }
    }
  }
  d.Sememes(sememes);
  d.Write();
  // The load returns the number of records, which must match the entries given.
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), static_cast<int32_t>(entries.size()));
}

int32_t EditSession::IdOf(const std::string& wc) const {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const std::string gbk = Gbk(wc);
  for (int32_t id = 1; id <= Engine().GetRecordCount(); ++id) {
    // A record marked deleted is passed over, so an edit is not aimed at it even if its text can
    // still be read.
    if (Engine().RecordNo(id) == kNoDeleted) continue;
    if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_WC, buffer) != nullptr && gbk == buffer) {
      return id;
    }
  }
  return 0;
}

std::string EditSession::Unit(const std::string& target, const Entry& entry) const {
  // IdOf gives 0 for a word it does not find, so a misspelt target produces the same "NO.=000000"
  // as an empty one.
  return UnitText(entry, target.empty() ? 0 : IdOf(target));
}

bool EditSession::Stage(const std::string& unit, uint32_t operation) const {
  // The length parameter has 16 bits, so a unit has to stay below 65536 bytes. Any return value
  // other than 1 counts as refused.
  return VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), operation) == 1;
}

std::vector<std::string> EditSession::Words() const {
  std::vector<std::string> out;
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  // Unlike IdOf, this does not skip records marked deleted: each id up to the record count gets an
  // element, "(null)" where no text comes back.
  for (int32_t id = 1; id <= Engine().GetRecordCount(); ++id) {
    const char* wc = VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_WC, buffer);
    out.push_back(wc == nullptr ? "(null)" : Utf8(wc));
  }
  return out;
}

}  // namespace veltra::test
