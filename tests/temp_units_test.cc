// temp_units_test.cc: staging, superseding and refusing text units before a commit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::EditSession;
using test::Entry;
using test::UnitText;
using test::Word;

// The text of staged unit k, and its operation word.
std::string StagedText(int k) {
  const uint8_t* unit = Engine().TempUnitAt(k);
  return std::string(reinterpret_cast<const char*>(unit) + 2, LoadLe16(unit));
}
std::string OpWord(int k) { return StagedText(k).substr(4, 6); }

TEST(TempUnits, ModifyStoresTheUnitAndMarksTheRecord) {
  EditSession s;
  KnowledgeBase& kb = Engine();
  const std::string unit = s.Unit("马", Word("母马"));
  ASSERT_TRUE(s.Stage(unit, VELTRA_OP_MODIFY));
  EXPECT_EQ(kb.Edits().unit_count(), 1);
  EXPECT_EQ(kb.Edits().unit_bytes(), static_cast<int32_t>(unit.size()) + 6);
  EXPECT_EQ(kb.TempUnitId(0), 4);
  EXPECT_EQ(kb.RecordNo(4), kNoModified);
  std::string expected = unit;
  expected.replace(4, 6, "MODIFY");
  EXPECT_EQ(StagedText(0), expected);

  // A delete only marks: the store does not grow.
  ASSERT_TRUE(s.Stage(s.Unit("书", Word("书")), VELTRA_OP_DELETE));
  EXPECT_EQ(kb.Edits().unit_count(), 1);
  EXPECT_EQ(kb.Edits().unit_bytes(), static_cast<int32_t>(unit.size()) + 6);
  EXPECT_EQ(kb.RecordNo(6), kNoDeleted);
}

TEST(TempUnits, AppendMarksNothing) {
  EditSession s;
  const std::string unit = s.Unit("", Word("鱼"));
  ASSERT_TRUE(s.Stage(unit, VELTRA_OP_APPEND));
  EXPECT_EQ(OpWord(0), "APPEND");
  EXPECT_EQ(StagedText(0).substr(10), unit.substr(10));
  EXPECT_EQ(Engine().TempUnitId(0), 0);
  for (int32_t id = 1; id <= 7; ++id) EXPECT_EQ(Engine().RecordNo(id), id);
}

TEST(TempUnits, LaterEditsSupersedeTheUnitsOfTheirRecord) {
  EditSession s;
  KnowledgeBase& kb = Engine();
  ASSERT_TRUE(s.Stage(s.Unit("马", Word("骏马")), VELTRA_OP_MODIFY));  // 0
  ASSERT_TRUE(s.Stage(UnitText(Word("草"), 4), VELTRA_OP_APPEND));     // 1, names record 4
  ASSERT_TRUE(s.Stage(UnitText(Word("树"), 0), VELTRA_OP_APPEND));     // 2
  ASSERT_TRUE(s.Stage(UnitText(Word("母马"), 4), VELTRA_OP_MODIFY));   // 3
  EXPECT_EQ(OpWord(0), "DELETE");
  EXPECT_EQ(OpWord(1), "DELETE");
  EXPECT_EQ(OpWord(2), "APPEND");
  EXPECT_EQ(OpWord(3), "MODIFY");

  ASSERT_TRUE(s.Stage(UnitText(Word("马"), 4), VELTRA_OP_DELETE));
  EXPECT_EQ(OpWord(3), "DELETE");
  EXPECT_EQ(OpWord(2), "APPEND");
  EXPECT_EQ(kb.RecordNo(4), kNoDeleted);

  // Delete, then modify: the record is modified again and the new unit is live.
  ASSERT_TRUE(s.Stage(UnitText(Word("骏马"), 4), VELTRA_OP_MODIFY));
  EXPECT_EQ(kb.RecordNo(4), kNoModified);
  EXPECT_EQ(OpWord(4), "MODIFY");
  EXPECT_EQ(kb.Edits().unit_count(), 5);
}

// A unit a commit could not apply is refused: 0, and nothing staged or marked.
struct Refusal {
  const char* name;
  std::string text;
  uint32_t operation;
};

std::vector<Refusal> Refusals() {
  const Entry horse = Word("马");
  Entry long_record = horse;
  long_record.ee = std::string(240, 'a');
  Entry unknown_sememe = horse;
  unknown_sememe.def = "unicorn|独角兽";
  Entry unknown_role = horse;
  unknown_role.def = "colour=livestock|牲畜";
  std::string oversized = UnitText(horse, 4);
  oversized += std::string(kMaxUnitLength + 1 - oversized.size(), ' ');
  std::string no_tag = UnitText(horse, 4);
  no_tag[2] = ':';
  std::string wrong_tag = UnitText(horse, 4);
  wrong_tag.replace(wrong_tag.find("W_E="), 4, "W_X=");
  // The G_C and E_C lines swapped: the parser would take them by position.
  std::string lines_swapped = UnitText(horse, 0);
  const size_t gc = lines_swapped.find("G_C="), ec = lines_swapped.find("E_C="),
               we = lines_swapped.find("W_E=");
  lines_swapped = lines_swapped.substr(0, gc) + lines_swapped.substr(ec, we - ec) +
                  lines_swapped.substr(gc, ec - gc) + lines_swapped.substr(we);
  std::string lf_only = UnitText(horse, 0);
  lf_only.erase(lf_only.find("\r\nDEF="), 1);
  // An "=" among the NO digits, which the commit overwrites with the operation word: read in
  // place it would end W_C there and shift every value by one line, so that E_E, a good DEF,
  // would stand in for the DEF the commit then fails to encode.
  Entry shifted = horse;
  shifted.ee = "human|人";
  shifted.def = "unicorn|独角兽";
  std::string equals_in_no = UnitText(shifted, 0);
  equals_in_no[9] = '=';
  return {
      {"OperationFive", UnitText(horse, 4), 5},
      {"OperationOne", UnitText(horse, 4), 1},
      {"ModifyOfNoZero", UnitText(horse, 0), VELTRA_OP_MODIFY},
      {"DeleteOfNoZero", UnitText(horse, 0), VELTRA_OP_DELETE},
      {"ModifyPastTheLastRecord", UnitText(horse, 8), VELTRA_OP_MODIFY},
      {"DeletePastTheLastRecord", UnitText(horse, 8), VELTRA_OP_DELETE},
      {"ShorterThanItsNoLine", "NO.=00", VELTRA_OP_APPEND},
      {"NoLineOfTwoDigits", "NO.=04" + UnitText(horse, 4).substr(10), VELTRA_OP_APPEND},
      {"NoNoTag", no_tag, VELTRA_OP_MODIFY},
      {"AnotherTagOnTheWELine", wrong_tag, VELTRA_OP_MODIFY},
      {"LinesInAnotherOrder", lines_swapped, VELTRA_OP_APPEND},
      {"LineEndedByLFAlone", lf_only, VELTRA_OP_APPEND},
      {"AnEqualsSignAmongTheNoDigits", equals_in_no, VELTRA_OP_APPEND},
      {"OnlyTheNoLine", "NO.=000004\r\n", VELTRA_OP_DELETE},
      {"RecordPast255Bytes", UnitText(long_record, 4), VELTRA_OP_MODIFY},
      {"AppendPast255Bytes", UnitText(long_record, 0), VELTRA_OP_APPEND},
      {"UnknownSememe", UnitText(unknown_sememe, 0), VELTRA_OP_APPEND},
      {"UnknownSememeInADelete", UnitText(unknown_sememe, 4), VELTRA_OP_DELETE},
      {"UnknownRole", UnitText(unknown_role, 4), VELTRA_OP_MODIFY},
      {"LongerThanTheItemBuffer", oversized, VELTRA_OP_APPEND},
  };
}

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class TempUnitRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(TempUnitRefusal, StagesAndMarksNothing) {
  EditSession s;
  KnowledgeBase& kb = Engine();
  const std::string& text = GetParam().text;
  EXPECT_EQ(VSaveTempUnit(text.data(), static_cast<uint16_t>(text.size()), GetParam().operation),
            0);
  EXPECT_TRUE(kb.Edits().empty());
  EXPECT_EQ(kb.Edits().unit_count(), 0);
  EXPECT_EQ(kb.Edits().unit_bytes(), 0);
  for (int32_t id = 1; id <= 7; ++id) EXPECT_EQ(kb.RecordNo(id), id);
}

INSTANTIATE_TEST_SUITE_P(Units, TempUnitRefusal, testing::ValuesIn(Refusals()),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST(TempUnits, AcceptsTheLongestUnitThatFitsTheItemBuffer) {
  EditSession s;
  // Text after the eight lines is kept with the unit and served back whole.
  std::string unit = UnitText(Word("鱼"), 0);
  unit += std::string(kMaxUnitLength - unit.size(), ' ');
  ASSERT_TRUE(s.Stage(unit, VELTRA_OP_APPEND));
  EXPECT_EQ(StagedText(0).size(), static_cast<size_t>(kMaxUnitLength));
}

TEST(TempUnits, StagingManyUnitsKeepsEveryOne) {
  EditSession s;
  KnowledgeBase& kb = Engine();
  const std::string unit = UnitText(Word("鱼"), 0);
  constexpr int kUnits = 70000;  // more than a 16-bit count holds
  for (int k = 0; k < kUnits; ++k) ASSERT_TRUE(s.Stage(unit, VELTRA_OP_APPEND));
  EXPECT_EQ(kb.Edits().unit_count(), kUnits);
  EXPECT_EQ(kb.Edits().unit_bytes(), kUnits * static_cast<int32_t>(unit.size() + 6));
  EXPECT_EQ(OpWord(kUnits - 1), "APPEND");
}

}  // namespace
}  // namespace veltra
