// ditto_stats_test.cc: repeated records, the record a unit describes, and the four counts.
#include "search/ditto_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "files/image_layout.h"
#include "files/index_image.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/lookups.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Dictionary;
using test::Entry;
using test::Gbk;
using test::MarkDeleted;
using test::WordEntry;
using Ids = std::vector<int32_t>;

// The id of the record that renders exactly as the entry.
int32_t IdOf(const Entry& e) {
  // Record ids run from 1 to GetRecordCount() inclusive, so the scan takes both ends. The first id
  // that matches is returned.
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  for (int32_t id = 1; id <= Engine().GetRecordCount(); ++id) {
    const char* text = VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, buffer);
    // The entry is rendered afresh with each candidate's id because the record text carries its
    // own number; a fixed number could match at most one id.
    if (text != nullptr && text == test::UnitText(e, id)) return id;
  }
  // ADD_FAILURE does not stop the test. The 0 returned with it belongs to no record, so whatever
  // is built on it goes on with an id that the lookups answer with nothing.
  ADD_FAILURE() << "no record " << e.wc << " " << e.def;
  return 0;
}

// The stored form puts a two-byte length, low byte first, ahead of the unit's text. The number can
// stay 0 because VSameRecordID does not compare it.
std::string Stored(const Entry& e, int no = 0) { return test::StoredUnit(test::UnitText(e, no)); }

// Files go to the current directory, so a TempDir must exist before the call. A failed assertion
// leaves only this function, not the test that called it.
void Load(const Dictionary& d) {
  d.Write();
  ASSERT_GT(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
}

// Records in stored order: 爱, 大家, 雇主, the run of 人 (three), 人类, 人人, the run of 做
// (two, ending with the last record).
const Entry kLove = WordEntry("爱", "love", "love|爱");
// Names the same sememe twice without a role, which makes the record appear twice in that sememe's
// run.
const Entry kEveryone = WordEntry("大家", "everyone", "human|人,human|人");
// Has human|人 only under the agent role, so a lookup among roleless items must miss it.
const Entry kEmployer = WordEntry("雇主", "employer", "employ|雇用,agent=human|人");
// This record and the next differ only in G_C: they count as the same word and DEF but are
// different records to VSameRecordID.
const Entry kPerson = WordEntry("人", "person", "human|人", "N");
const Entry kPersonNamed = WordEntry("人", "person", "human|人", "名");
// Shares the word 人 and the sememe human|人 with the two above, but its longer DEF text keeps it
// out of their matches.
const Entry kMan = WordEntry("人", "man", "human|人,male|男", "N");
// Agrees with kPerson in W_E and DEF but not in W_C, so lookups by English word find it and
// lookups by Chinese word do not.
const Entry kMankind = WordEntry("人类", "person", "human|人");
const Entry kAll = WordEntry("人人", "everyone", "human|人,human|人");
const Entry kDo = WordEntry("做", "do", "do|做", "V");
const Entry kMake = WordEntry("做", "make", "make|制造", "V");

// The entries are added in mixed order, while ids follow the stored order: kMake is added first
// and becomes the last record. Tests therefore ask IdOf for ids and never count positions here.
Dictionary WordsDictionary() {
  Dictionary d;
  for (const Entry& e :
       {kMake, kMan, kAll, kPerson, kLove, kPersonNamed, kEmployer, kMankind, kDo, kEveryone}) {
    d.Add(e);
  }
  return d;
}

class DittoTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so dir_ is already in place when the dictionary is
  // written and loaded.
  void SetUp() override { Load(WordsDictionary()); }

  Ids UnDittoDEF(const Entry& record, const std::string& sememe) {
    return Collect(VGetUnDittoDEF(IdOf(record), Gbk(sememe).c_str(), out_.data()));
  }
  Ids UnDittoWord(const Entry& record, int32_t language) {
    return Collect(VGetUnDittoWord(IdOf(record), language, out_.data()));
  }
  // Copies the first n ids out of the shared array. What an earlier lookup left beyond n is
  // ignored, and the next lookup may overwrite the array freely. n must not be negative or exceed
  // the array's size.
  Ids Collect(int n) { return Ids(out_.begin(), out_.begin() + n); }

  test::TempDir dir_;
  std::vector<int32_t> out_ = std::vector<int32_t>(VELTRA_DITTO_WORD_IDS);
};

TEST_F(DittoTest, UnDittoDEFTakesTheSameDefTextAmongRolelessItems) {
  // kMan also holds human|人 without a role, yet is absent: its whole DEF text is "human|人,male|男",
  // and the whole text has to be equal.
  EXPECT_EQ(UnDittoDEF(kPerson, "human|人"),
            (Ids{IdOf(kPerson), IdOf(kPersonNamed), IdOf(kMankind)}));
  // Named only with a role: not in the run of the sememe without a role.
  EXPECT_EQ(UnDittoDEF(kEmployer, "human|人"), Ids{});
  EXPECT_EQ(UnDittoDEF(kEmployer, "employ|雇用"), Ids{IdOf(kEmployer)});
  // Named twice without a role: listed twice.
  EXPECT_EQ(UnDittoDEF(kAll, "human|人"),
            (Ids{IdOf(kEveryone), IdOf(kEveryone), IdOf(kAll), IdOf(kAll)}));
  EXPECT_EQ(UnDittoDEF(kPerson, "nosuch|无"), Ids{});
  // With valid ids 1 to count, the loop tries both neighbours of the range and a negative id. Each
  // must give 0 instead of reading a record.
  const int32_t count = Engine().GetRecordCount();
  for (int32_t id : {0, -1, count + 1}) {
    EXPECT_EQ(VGetUnDittoDEF(id, Gbk("human|人").c_str(), out_.data()), 0) << id;
  }
}

TEST_F(DittoTest, UnDittoDEFWritesNoMoreThanTheHostsArrayHolds) {
  // An index file whose run is longer than any build writes: the host's array still holds.
  KnowledgeBase& kb = Engine();
  // Looked up in the normal image. The id stays good after the reload because only two sememe
  // sections are exchanged and the records keep their places.
  const int32_t person = IdOf(kPerson);
  // Cells are laid out sememe by sememe, kRoleCount to each, and the first cell of a sememe is the
  // one without a role.
  const int cell = kb.FindSememe(Gbk("human|人").c_str()) * kRoleCount;
  const int32_t length = VELTRA_DITTO_IDS + 100;
  std::vector<uint8_t> postings(4 * static_cast<size_t>(length));
  Int32Array run(postings.data());
  // Each posting is the queried record itself, so all of them pass the DEF comparison and only the
  // limit on the output can end the list early.
  for (int32_t p = 0; p < length; ++p) run.Set(static_cast<size_t>(p), person);
  std::vector<uint8_t> starts(4 * static_cast<size_t>(kPairCount));
  Int32Array start(starts.data());
  // A cell's run goes from its own start to the next cell's. With cell 5, starts 0 to 5 are 0 and
  // start 6 is length: cell 5 owns all postings and the other runs are empty.
  for (int k = 0; k < kPairCount; ++k) start.Set(static_cast<size_t>(k), k <= cell ? 0 : length);
  ImageParts parts = PartsOf(*kb.image());
  parts.sections[kSectionSememeRoleStarts] = {starts.data(), starts.size()};
  parts.sections[kSectionSememeRolePostings] = {postings.data(), postings.size()};
  std::string rule;
  // On failure the layout gives null and names the broken rule in the string, which the assertion
  // below prints.
  const auto image = LayOutImage(parts, &rule);
  ASSERT_NE(image, nullptr) << rule;
  WriteIndexImage(*image);
  ASSERT_GT(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
  // One element more than the lookup may fill, all set to -7, which is no record id. If the last
  // one still holds -7 afterwards, nothing was written past the limit.
  std::vector<int32_t> out(VELTRA_DITTO_IDS + 1, -7);
  EXPECT_EQ(VGetUnDittoDEF(person, Gbk("human|人").c_str(), out.data()), VELTRA_DITTO_IDS);
  EXPECT_EQ(out[VELTRA_DITTO_IDS], -7);
}

TEST_F(DittoTest, UnDittoWordTakesTheSameWordAndDefText) {
  const Ids chinese{IdOf(kPerson), IdOf(kPersonNamed)};
  EXPECT_EQ(UnDittoWord(kPerson, 0), chinese);
  EXPECT_EQ(UnDittoWord(kPerson, 257), chinese);  // only 256 means English
  // In English the comparison is "person" with "human|人", which adds 人类 to the two records of 人.
  EXPECT_EQ(UnDittoWord(kPerson, VELTRA_ENGLISH),
            (Ids{IdOf(kPerson), IdOf(kPersonNamed), IdOf(kMankind)}));
  EXPECT_EQ(UnDittoWord(kMan, VELTRA_ENGLISH), Ids{IdOf(kMan)});
  EXPECT_EQ(VGetUnDittoWord(0, 0, out_.data()), 0);
  EXPECT_EQ(VGetUnDittoWord(Engine().GetRecordCount() + 1, 0, out_.data()), 0);
}

TEST_F(DittoTest, MarkedRecordsAreLeftOutOfBothLookups) {
  // Ids are taken while the dictionary is untouched, since IdOf finds a record by its rendered
  // text.
  const int32_t person = IdOf(kPerson), named = IdOf(kPersonNamed), mankind = IdOf(kMankind);
  MarkDeleted(named);
  MarkDeleted(mankind);
  // Three records share this DEF text; with two of them marked, only the queried one remains.
  EXPECT_EQ(Collect(VGetUnDittoDEF(person, Gbk("human|人").c_str(), out_.data())), Ids{person});
  EXPECT_EQ(Collect(VGetUnDittoWord(person, 0, out_.data())), Ids{person});
}

TEST_F(DittoTest, StagedDeletesAndModifiesAreLeftOutUntilTheCommit) {
  const int32_t person = IdOf(kPerson), named = IdOf(kPersonNamed), mankind = IdOf(kMankind);
  // The edit changes G_C from 名 to N, which would make the record equal to kPerson apart from its
  // number.
  Entry edited = kPersonNamed;
  edited.gc = "N";
  // The unit carries the record's id as its number, which tells the staged change which record it
  // is about.
  const std::string modify = test::UnitText(edited, named);
  const std::string remove = test::UnitText(kMankind, mankind);
  ASSERT_EQ(VSaveTempUnit(modify.data(), static_cast<uint16_t>(modify.size()), VELTRA_OP_MODIFY),
            1);
  ASSERT_EQ(VSaveTempUnit(remove.data(), static_cast<uint16_t>(remove.size()), VELTRA_OP_DELETE),
            1);
  EXPECT_EQ(Collect(VGetUnDittoDEF(person, Gbk("human|人").c_str(), out_.data())), Ids{person});
  EXPECT_EQ(Collect(VGetUnDittoWord(person, VELTRA_ENGLISH, out_.data())), Ids{person});
  // The old text of the record under modification no longer leads to it, although nothing has been
  // committed.
  EXPECT_EQ(VSameRecordID(test::StoredUnit(test::UnitText(kPersonNamed)).data()), 0);
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WC), 6);  // 人类 is gone
  // Still 7: both staged records held the pair of "person" and "human|人", and kPerson goes on
  // holding it.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE_DEF), 7);
}

TEST_F(DittoTest, SameRecordIdFindsTheRecordAnywhereInItsWordsRun) {
  const int32_t last = Engine().GetRecordCount();
  // Makes sure the case for kMake really tests a run bounded by the end of the dictionary and not
  // by another word.
  ASSERT_EQ(IdOf(kMake), last);
  Entry examples = kPersonNamed;
  examples.ec = "好人";
  examples.ee = "a good person";
  // The cases expecting 0 alter in turn the G_C, the W_E, the DEF and the word itself, so each
  // compared field is seen to matter.
  const struct {
    std::string unit;
    int32_t id;
  } cases[] = {
      {Stored(kLove), IdOf(kLove)},
      {Stored(kPerson), IdOf(kPerson)},            // first of the run of 人
      {Stored(kPersonNamed), IdOf(kPersonNamed)},  // middle: differs from the first in G_C
      {Stored(kMan), IdOf(kMan)},                  // last of the run
      {Stored(kDo), IdOf(kDo)},
      {Stored(kMake), last},  // last of a run that ends the dictionary
      // E_C, E_E and NO. are not compared.
      {Stored(examples, 123456), IdOf(kPersonNamed)},
      {Stored(WordEntry("人", "person", "human|人", "V")), 0},
      {Stored(WordEntry("人", "people", "human|人", "N")), 0},
      {Stored(WordEntry("人", "person", "human|人,male|男", "N")), 0},
      {Stored(WordEntry("马", "horse", "human|人")), 0},
  };
  for (const auto& c : cases) {
    // The first two bytes are the length, not text, and are dropped before the conversion for the
    // message.
    SCOPED_TRACE(test::Utf8(c.unit.substr(2)));
    EXPECT_EQ(VSameRecordID(c.unit.data()), c.id);
  }
}

TEST_F(DittoTest, SameRecordIdOfAUnitWithoutALineIsZero) {
  std::string text = test::UnitText(kLove);
  const size_t ge = text.find("G_E=");
  // Removes the whole line with its CR LF, so the unit lacks the line instead of having an empty
  // one.
  text.erase(ge, text.find("\r\n", ge) + 2 - ge);
  EXPECT_EQ(VSameRecordID(test::StoredUnit(text).data()), 0);
  // A stated length that ends before the DEF line: the bytes after it are not read.
  std::string cut = Stored(kLove);
  // The stated length counts text only, so the two prefix bytes come off: with DEF= at offset 50
  // of the stored unit, the length becomes 48.
  const size_t def = cut.find("DEF=") - 2;
  cut[0] = static_cast<char>(def & 0xFF);
  cut[1] = static_cast<char>(def >> 8);
  EXPECT_EQ(VSameRecordID(cut.data()), 0);
  // The uncut unit is found, so the zeros above come from the missing line and not from a bad
  // unit.
  EXPECT_EQ(VSameRecordID(Stored(kLove).data()), IdOf(kLove));
}

TEST_F(DittoTest, SameRecordIdPassesOverMarkedRecords) {
  MarkDeleted(IdOf(kPerson));
  // kPersonNamed has the same word and DEF but is no substitute, as its G_C differs.
  EXPECT_EQ(VSameRecordID(Stored(kPerson).data()), 0);
  // The marked record opens the run of 人, and the search must go on behind it to reach the run's
  // last record.
  EXPECT_EQ(VSameRecordID(Stored(kMan).data()), IdOf(kMan));
}

TEST(StatItemCount, CountsDistinctWordsAndPairs) {
  test::TempDir dir;
  Load(WordsDictionary());
  // Ten records give seven words: 人 appears three times and 做 twice.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WC), 7);
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE), 7);
  // Nine of ten, because only kPerson and kPersonNamed share both word and DEF.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WC_DEF), 9);
  // Seven: "person" with "human|人" stands in three records and the pair for "everyone" in two, so
  // three of the ten are repeats.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE_DEF), 7);
  // The codes just outside 0x4001 to 0x4004 give 0.
  EXPECT_EQ(VStatItemCount(0x4005), 0);
  EXPECT_EQ(VStatItemCount(0x4000), 0);
  // Marked records are not counted.
  MarkDeleted(IdOf(kLove));
  // Marking kPerson lowers no count, since kPersonNamed keeps its word, its English and both pairs
  // alive. Only kLove, alone in everything, takes one off each.
  MarkDeleted(IdOf(kPerson));
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WC), 6);
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE), 6);
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WC_DEF), 8);
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE_DEF), 6);
}

TEST(StatItemCount, EnglishWordsThroughSortedRows) {
  test::TempDir dir;
  Dictionary d;
  d.Add(WordEntry("甲", "a", "human|人")).Add(WordEntry("乙", "", "human|人"));
  d.Add(WordEntry("丙", "a", "human|人")).Add(WordEntry("丁", "b", "human|人"));
  Load(d);
  // The values are a, the empty string, a and b.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE), 3);  // the empty W_E counts as one value
}

TEST(StatItemCount, EnglishPairsLeaveOutEmptyWords) {
  test::TempDir dir;
  Dictionary d;
  d.Add(WordEntry("甲", "", "human|人")).Add(WordEntry("乙", "a", "human|人"));
  d.Add(WordEntry("丙", "a", "human|人")).Add(WordEntry("丁", "a", "InstitutePlace|场所"));
  Load(d);
  // The two pairs are "a" with human|人, held by two records, and "a" with InstitutePlace|场所. 甲 has
  // no English word and adds none.
  EXPECT_EQ(VStatItemCount(VELTRA_STAT_WE_DEF), 2);
}

TEST(StatItemCount, OneRecordAndNone) {
  {
    // The inner block ends this directory before the next one is made, so the two never overlap.
    test::TempDir dir;
    Dictionary d;
    d.Add(WordEntry("人", "person", "human|人"));
    Load(d);
    for (uint16_t code : {VELTRA_STAT_WC, VELTRA_STAT_WE, VELTRA_STAT_WC_DEF, VELTRA_STAT_WE_DEF}) {
      EXPECT_EQ(VStatItemCount(code), 1) << code;
    }
  }
  test::TempDir dir;
  Dictionary().Write();
  // The return value is not tested here; Loaded() below tells an empty dictionary from a failed
  // load, which would also count 0.
  VInitial(nullptr, VELTRA_LOAD_ALL);
  ASSERT_TRUE(Engine().Loaded());
  ASSERT_EQ(Engine().GetRecordCount(), 0);
  for (uint16_t code : {VELTRA_STAT_WC, VELTRA_STAT_WE, VELTRA_STAT_WC_DEF, VELTRA_STAT_WE_DEF}) {
    EXPECT_EQ(VStatItemCount(code), 0) << code;
  }
}

TEST(CountDistinctRows, SpaceLedRowsAtTheFrontAreNotCounted) {
  const struct {
    std::vector<std::string> rows;  // sorted
    int distinct;
  } cases[] = {
      {{}, 0},
      {{"", "a", "a", "b"}, 3},
      {{" D1", "aD1", "aD1", "aD2"}, 2},
      {{" x"}, 0},
      {{"  a", "  b", "c"}, 1},
      {{"", " x", "a"}, 2},  // the space-led row right after the first is passed over
      {{"x", "x", "x"}, 1},
  };
  for (const auto& c : cases) {
    // The function takes pointers to writable characters, so it works on a copy. The copy must not
    // grow or shrink while the pointers are in use.
    std::vector<std::string> rows = c.rows;
    std::vector<char*> pointers;
    for (std::string& r : rows) pointers.push_back(r.data());
    EXPECT_EQ(CountDistinctRows(pointers.data(), static_cast<int>(pointers.size())), c.distinct)
        << testing::PrintToString(c.rows);
  }
}

}  // namespace
}  // namespace veltra
