// record_cursor_test.cc: the packed record layout as the cursor reads it, and the NO text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "records/record_no.h"
#include "records/text_unit.h"
#include "support/dictionary.h"
#include "support/engine_names.h"
#include "support/gbk.h"

namespace veltra {
namespace {

using test::Entry;
using test::Gbk;
using test::Utf8;

// FormatNo reads the value as an unsigned 32-bit number and keeps it modulo 1000000, so negative
// input yields digits without a sign: -1 is 4294967295 and gives 967295, INT32_MIN is 2147483648
// and gives 483648.
TEST(FormatNo, KeepsTheLowestSixDigitsOfTheUnsignedValue) {
  const struct {
    int32_t value;
    const char* digits;
  } cases[] = {{0, "000000"},       {42, "000042"},        {999999, "999999"}, {1000000, "000000"},
               {1234567, "234567"}, {INT32_MIN, "483648"}, {-1, "967295"}};
  for (const auto& c : cases) {
    char buffer[8];
    // Six digits and the terminator take bytes 0 to 6. The 'x' that survives in byte 7 proves the
    // write stops there.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(FormatNo(buffer, c.value), c.digits) << c.value;
    EXPECT_EQ(buffer[7], 'x');
  }
}

TEST(ParseNo, ReadsExactlySixCharactersWithoutTestingThem) {
  EXPECT_EQ(ParseNo("000042"), 42);
  EXPECT_EQ(ParseNo("9999991"), 999999);
  // Each character adds its code minus '0' at its decimal place, digit or not: 4 * 10 + (97 - 48)
  // = 89.
  EXPECT_EQ(ParseNo("00004a"), 40 + ('a' - '0'));
  EXPECT_EQ(ParseNo("00000\xb0"), static_cast<int8_t>(0xb0) - '0');  // a signed byte
}

// Packs three records back to back in area_, with ids counted from 1, so record id starts at
// offsets_[id - 1]. Marks live in marks_, outside the record bytes, and the cursor consults them
// through the pointer it is given.
class Cursor : public testing::Test {
 protected:
  Cursor() : kb_(test::EngineWithNames({Gbk("occupation|职位")}, {"agent"})) {
    // W_C, G_C, E_C, W_E, G_E, E_E, DEF
    Add({"医生", "N", "好医生", "doctor", "N", "a good doctor", "human|人,#occupation|职位"});
    Add({"人", "N", "", "person", "N", "", "human|人"});
    Add({"", "", "", "", "", "", "human|人"});
    Attach();
  }

  void Add(const Entry& e) {
    // The id comes from the number of offsets so far, so it must be taken before this record's
    // offset is pushed.
    const std::string unit = test::UnitText(e, static_cast<int>(offsets_.size()) + 1);
    uint8_t record[256];
    int32_t no = 0;
    ASSERT_EQ(ParseUnitChecked(kb_->Names(), unit.data(), unit.size(), record, &no),
              UnitError::kNone);
    // The area's size before the insert is where the new record starts. Byte 0 of a record is its
    // total length, which is also how many bytes are appended.
    offsets_.push_back(static_cast<int32_t>(area_.size()));
    area_.insert(area_.end(), record, record + record[0]);
  }

  // Must run after the last Add: the record set and the cursor hold raw pointers into area_, and a
  // later insert could reallocate it.
  void Attach() {
    offset_table_.assign(4 * (offsets_.size() + 1), 0);
    for (size_t i = 0; i < offsets_.size(); ++i) {
      // Slot 0 of the table stays zero because ids start at 1; the offset of record 1 sits at byte
      // 4.
      StoreLe32(offset_table_.data() + 4 * (i + 1), offsets_[i]);
    }
    records_ = RecordSet{area_.data(), Int32View(offset_table_.data()),
                         static_cast<int32_t>(offsets_.size())};
    cursor_ = RecordCursor(area_.data(), kb_->Names(), &marks_);
  }

  // Marks beside the records, as staging does.
  void Mark(int id, int32_t no) { marks_.Mark(id, no, records_.count); }
  int32_t No(int id) const { return marks_.NoOf(records_.StoredNo(id)); }

  // The parameter type needs its namespace because this method hides the enum's name inside the
  // class. Before "::" only types and namespaces are looked up, so Field::kWC still works in the
  // tests.
  std::string Field(veltra::Field f) {
    char buffer[kDefTextSize];
    return Utf8(cursor_.GetField(f, buffer));
  }
  std::string FieldAt(int id, veltra::Field f) {
    char buffer[kDefTextSize];
    return Utf8(cursor_.GetFieldAt(offsets_[id - 1], f, buffer));
  }

  std::unique_ptr<KnowledgeBase> kb_;
  std::vector<uint8_t> area_;
  std::vector<int32_t> offsets_;
  std::vector<uint8_t> offset_table_;
  RecordSet records_;
  RecordMarks marks_;
  RecordCursor cursor_;
};

TEST_F(Cursor, WalksByLengthAndReadsEveryField) {
  RecordCursor& c = cursor_;
  ASSERT_TRUE(c.Rewind());
  EXPECT_EQ(c.GetNo(), 1);
  char no[8];
  EXPECT_STREQ(c.GetNoText(no), "000001");
  EXPECT_EQ(Field(Field::kWC), "医生");
  EXPECT_EQ(Field(Field::kGC), "N");
  EXPECT_EQ(Field(Field::kEC), "好医生");
  EXPECT_EQ(Field(Field::kWE), "doctor");
  EXPECT_EQ(Field(Field::kGE), "N");
  EXPECT_EQ(Field(Field::kEE), "a good doctor");
  EXPECT_EQ(Field(Field::kDEF), "human|人,#occupation|职位");
  // Byte 10 of a record holds the start of its DEF, counted from the record's own start. The first
  // record lies at offset 0, so no base has to be added.
  EXPECT_EQ(c.GetEncodedDef(), area_.data() + area_[10]);

  ASSERT_TRUE(c.MoveNext());
  EXPECT_EQ(c.offset(), offsets_[1]);
  EXPECT_EQ(c.GetNo(), 2);
  EXPECT_EQ(Field(Field::kWE), "person");
  EXPECT_EQ(No(3), 3);
}

TEST_F(Cursor, EmptyFieldsTakeNoBytes) {
  const uint8_t* second = area_.data() + offsets_[1];
  EXPECT_EQ(second[7], second[6]);  // E_C is empty: W_E starts right after G_C
  ASSERT_TRUE(cursor_.MoveTo(offsets_[1]));
  EXPECT_EQ(Field(Field::kEC), "");
  EXPECT_EQ(Field(Field::kWE), "person");
  EXPECT_EQ(Field(Field::kEE), "");

  const uint8_t* third = area_.data() + offsets_[2];
  // Bytes 5 to 10 hold the starts of G_C, E_C, W_E, G_E, E_E and DEF. With no text before the DEF,
  // all six point at 11, the first byte after the header.
  for (int b = 5; b <= 10; ++b) EXPECT_EQ(third[b], 11) << b;
  EXPECT_EQ(cursor_.GetEncodedDefAt(offsets_[2]), third + 11);
  EXPECT_EQ(FieldAt(3, Field::kWC), "");
  EXPECT_EQ(FieldAt(3, Field::kDEF), "human|人");
}

TEST_F(Cursor, RefusesMarkedRecordsAndStaysPut) {
  RecordCursor& c = cursor_;
  ASSERT_TRUE(c.MoveTo(offsets_[1]));
  for (const int32_t mark : {kNoDeleted, kNoModified}) {
    Mark(3, mark);
    EXPECT_FALSE(c.MoveNext());
    EXPECT_EQ(c.GetNo(), 2);
    EXPECT_EQ(c.offset(), offsets_[1]);
    EXPECT_EQ(Field(Field::kWE), "person");
    EXPECT_EQ(No(3), mark);
    // Read in place, a marked record shows its fields as stored.
    EXPECT_EQ(FieldAt(3, Field::kDEF), "human|人");
  }
  // Rewind does not slide on to the next unmarked record: it fails and leaves the cursor on record
  // 2.
  Mark(1, kNoModified);
  EXPECT_FALSE(c.Rewind());
  EXPECT_EQ(c.offset(), offsets_[1]);
  EXPECT_EQ(FieldAt(1, Field::kWC), "医生");
  EXPECT_EQ(FieldAt(1, Field::kGE), "N");
}

TEST_F(Cursor, ReadsTheAreaItWasMadeForAndCopiesModulo256) {
  // The copy begins at the second record, so Rewind on it must land on NO 2. Offsets are relative
  // to the area the cursor was given.
  std::vector<uint8_t> other(area_.begin() + offsets_[1], area_.end());
  RecordCursor c(other.data(), kb_->Names());
  ASSERT_TRUE(c.Rewind());
  EXPECT_EQ(c.GetNo(), 2);

  char buffer[kFieldBufferSize];
  // 258 modulo 256 is 2, exactly the two GBK bytes of the W_C that starts at byte 11.
  EXPECT_EQ(Utf8(c.CopyField(buffer, 11, 256 + 2)), "人");
}

TEST(CursorWithoutArea, MovesNowhere) {
  auto kb = std::make_unique<KnowledgeBase>();
  RecordCursor c = kb->Cursor();
  EXPECT_FALSE(c.Rewind());
  EXPECT_EQ(c.offset(), 0);
}

}  // namespace
}  // namespace veltra
