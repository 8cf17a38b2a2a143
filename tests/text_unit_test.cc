// text_unit_test.cc: text units parsed into packed records, rendered back, and read by tag.
#include "records/text_unit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "records/record_order.h"
#include "support/dictionary.h"
#include "support/engine_names.h"
#include "support/gbk.h"
#include "support/temp_dir.h"

namespace veltra {
namespace {

using test::Entry;
using test::Gbk;
using test::UnitText;
using test::Utf8;

constexpr uint8_t kUntouched = 0xAB;

class TextUnit : public testing::Test {
 protected:
  TextUnit() : kb_(test::EngineWithNames({Gbk("occupation|职位"), Gbk("official|官")}, {"agent"})) {
    std::memset(record_, kUntouched, sizeof record_);
  }

  UnitError Parse(const std::string& unit) { return Parse(unit, unit.size()); }
  UnitError Parse(const std::string& unit, size_t length) {
    testing::internal::CaptureStdout();
    const UnitError e = ParseUnitChecked(kb_->Names(), unit.data(), length, record_, &no_);
    testing::internal::GetCapturedStdout();
    return e;
  }

  // The parsed record as the only record of the area, rendered.
  std::string Render() {
    area_.assign(record_, record_ + record_[0]);
    RecordCursor cursor(area_.data(), kb_->Names());
    EXPECT_TRUE(cursor.Rewind());
    std::vector<char> buffer(kItemBufferSize, 'x');
    return kb_->RenderRecord(cursor, buffer.data());
  }

  std::unique_ptr<KnowledgeBase> kb_;
  uint8_t record_[300];
  int32_t no_ = 0;
  std::vector<uint8_t> area_;
};

TEST_F(TextUnit, ParsesAndRendersBackByteForByte) {
  const Entry e{"医生",
                "N",
                "好医生",
                "doctor",
                "N",
                "a good doctor",
                "{human|人,#occupation|职位,agent=official|官}"};
  const std::string unit = UnitText(e, 42);
  ASSERT_EQ(Parse(unit), UnitError::kNone);
  EXPECT_EQ(no_, 42);
  EXPECT_EQ(LoadLe32(record_ + 1), 42);
  const std::string wc = Gbk("医生");
  EXPECT_EQ(record_[5], 11 + wc.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 11, wc.size()), wc);
  EXPECT_EQ(record_[record_[10]], 0x43);  // braces, three items
  EXPECT_EQ(Render(), unit);
  EXPECT_EQ(record_[record_[0]], kUntouched);
}

TEST_F(TextUnit, EmptyFieldsRenderAsTagAndLineEnd) {
  ASSERT_EQ(Parse(UnitText({"", "", "", "", "", "", "human|人"}, 7)), UnitError::kNone);
  EXPECT_EQ(Render(), "NO.=000007\r\nW_C=\r\nG_C=\r\nE_C=\r\nW_E=\r\nG_E=\r\nE_E=\r\nDEF=" +
                          Gbk("human|人") + "\r\n");
}

TEST_F(TextUnit, TakesLinesByPositionNotByTag) {
  const std::string unit = "NO.=000003\r\nW_E=horse\r\nG_C=N\r\nE_C=\r\nW_C=" + Gbk("马") +
                           "\r\nG_E=N\r\nE_E=\r\nDEF=" + Gbk("human|人") + "\r\n";
  ASSERT_EQ(Parse(unit), UnitError::kNone);
  EXPECT_EQ(Render(), UnitText({"horse", "N", "", "马", "N", "", "human|人"}, 3));
}

TEST_F(TextUnit, NoDigitsAreNotTested) {
  ASSERT_EQ(Parse("NO.=00004a" + UnitText({"人", "", "", "", "", "", "human|人"}).substr(10)),
            UnitError::kNone);
  EXPECT_EQ(no_, 40 + 'a' - '0');
}

TEST_F(TextUnit, RecordOfExactly255BytesFits) {
  // 11 head bytes, 239 text bytes and the 5 bytes of one encoded item.
  const std::string we(239, 'w');
  ASSERT_EQ(Parse(UnitText({"", "", "", we, "", "", "human|人"})), UnitError::kNone);
  EXPECT_EQ(record_[0], 255);
  EXPECT_EQ(record_[255], kUntouched);
  EXPECT_EQ(Render(), UnitText({"", "", "", we, "", "", "human|人"}));
}

TEST_F(TextUnit, OneByteMoreIsTooLongAndNothingPassesByte255) {
  std::memset(record_, kUntouched, sizeof record_);
  EXPECT_EQ(Parse(UnitText({"", "", "", std::string(240, 'w'), "", "", "human|人"})),
            UnitError::kRecordTooLong);
  // Split over several fields.
  EXPECT_EQ(Parse(UnitText({std::string(100, 'c'), "", "", std::string(100, 'w'), "",
                            std::string(40, 'e'), "human|人"})),
            UnitError::kRecordTooLong);
  // The DEF is what passes the limit.
  EXPECT_EQ(Parse(UnitText({"", "", "", std::string(239, 'w'), "", "", "human|人,time|时间"})),
            UnitError::kRecordTooLong);
  EXPECT_EQ(Parse(UnitText({"", "", "", std::string(239, 'w'), "", "", "human|人,(x)"})),
            UnitError::kRecordTooLong);
  for (size_t b = 256; b < sizeof record_; ++b) ASSERT_EQ(record_[b], kUntouched) << b;
}

TEST_F(TextUnit, BrokenLayouts) {
  const std::string good = UnitText({"人", "N", "", "person", "N", "", "human|人"}, 1);
  const std::string body = good.substr(10);  // from the CR after the NO digits
  const char* cases[] = {
      "",
      "NO:=000001",       // no "." before the "="
      "W_C=000001",       // the first "=" is not after a "."
      "NUMBERS.=000001",  // no "=" in the first 8 bytes
      "NO.=0001",         // fewer than six characters on the NO. line
  };
  for (const char* head : cases) {
    SCOPED_TRACE(head);
    EXPECT_EQ(Parse(head + body), UnitError::kBrokenLayout);
  }
  EXPECT_EQ(Parse("NO.=0001"), UnitError::kBrokenLayout);

  std::string far_tag = good;
  far_tag.replace(far_tag.find("G_C="), 4, "G_C_IS_FAR_AWAY_FROM_ITS_LINE=");
  EXPECT_EQ(Parse(far_tag), UnitError::kBrokenLayout);
  // A value with no CR within 256 bytes of its start.
  EXPECT_EQ(Parse(UnitText({"", "", std::string(256, 'e'), "", "", "", "human|人"})),
            UnitError::kBrokenLayout);
  // The last line without its CR, or units cut short.
  EXPECT_EQ(Parse(good.substr(0, good.size() - 2)), UnitError::kBrokenLayout);
  EXPECT_EQ(Parse(good.substr(0, good.find("DEF="))), UnitError::kBrokenLayout);
  // Nothing past the given length is read, even where the text goes on.
  EXPECT_EQ(Parse(good, good.size() - 2), UnitError::kBrokenLayout);
  EXPECT_EQ(Parse(good, good.size() - 1), UnitError::kNone);
}

TEST_F(TextUnit, DefsTheFormatCannotHold) {
  EXPECT_EQ(Parse(UnitText({"人", "", "", "", "", "", "human|人,ghost|鬼"})),
            UnitError::kNameNotFound);
  EXPECT_EQ(Parse(UnitText({"人", "", "", "", "", "", "human|人,,human|人"})),
            UnitError::kNameNotFound);
  std::string sixteen = "human|人";
  for (int i = 1; i < 16; ++i) sixteen += ",human|人";
  EXPECT_EQ(Parse(UnitText({"人", "", "", "", "", "", sixteen})), UnitError::kBeyondFormat);
  EXPECT_EQ(Parse(UnitText({"人", "", "", "", "", "", "(human|人)"})), UnitError::kBeyondFormat);
}

TEST_F(TextUnit, RecordOrderIsWordThenDefTextThenEnglish) {
  auto pack = [&](const Entry& e) {
    EXPECT_EQ(Parse(UnitText(e)), UnitError::kNone);
    return std::vector<uint8_t>(record_, record_ + record_[0]);
  };
  // In order; each differs from the one before in the field named.
  const std::vector<std::vector<uint8_t>> sorted = {
      pack({"", "", "", "zebra", "", "", "human|人"}),
      pack({"z", "", "", "a", "", "", "agent=human|人"}),              // W_C
      pack({"z", "", "", "a", "", "", "agent=human|人,official|官"}),  // DEF text
      pack({"z", "", "", "b", "", "", "agent=human|人,official|官"}),  // W_E
      pack({"人", "N", "", "a", "", "", "agent=human|人"}),            // GBK bytes after ASCII
      pack({"人", "", "", "a", "", "", "human|人"}),                   // "agent=" before "human"
      pack({"人", "", "", "a", "", "", "human|人,(x)"}),  // a longer text after its prefix
      pack({"人人", "", "", "", "", "", "human|人"}),
  };
  const NameTables names = kb_->Names();
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      const int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(CompareRecords(names, sorted[i].data(), sorted[j].data()), expected) << i << j;
    }
  }
  // G_C, E_C, G_E, E_E and NO take no part.
  EXPECT_EQ(CompareRecords(names, pack({"马", "N", "x", "horse", "N", "y", "human|人"}).data(),
                           pack({"马", "", "", "horse", "", "", "human|人"}).data()),
            0);
}

// Runs in a death test child: stdout goes to a file that the parent reads afterwards.
void ParseInChild(const std::string& unit) {
  std::freopen("stdout.txt", "wb", stdout);
  auto kb = test::EngineWithNames({}, {});
  uint8_t record[256];
  kb->ParseUnit(unit.c_str(), record);
  std::exit(0);
}

TEST(ParseUnitDeathTest, BrokenUnitEndsTheProcess) {
  test::TempDir dir;
  EXPECT_EXIT(ParseInChild("W_C=" + Gbk("人") + "\r\n"), testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("stdout.txt"), std::string("\n") + kMsgBrokenUnit);
  EXPECT_EQ(Utf8(kMsgBrokenUnit), "结构不完整导致错位");
}

TEST(ParseUnitDeathTest, TooLongRecordEndsTheProcess) {
  test::TempDir dir;
  EXPECT_EXIT(ParseInChild(UnitText({"", "", "", std::string(240, 'w'), "", "", "human|人"})),
              testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("stdout.txt"), std::string("\n") + kMsgRecordTooLong);
}

TEST(ParseUnit, ReturnsTheNoOfAGoodUnit) {
  auto kb = test::EngineWithNames({}, {});
  uint8_t record[256];
  EXPECT_EQ(kb->ParseUnit(UnitText({"人", "", "", "", "", "", "human|人"}, 1234).c_str(), record),
            1234);
}

TEST(UnitField, FindsTheFirstLineWithTheTag) {
  const std::string stored =
      test::StoredUnit(UnitText({"医生", "N", "", "doctor", "V", "", "human|人"}, 5));
  const auto* unit = reinterpret_cast<const uint8_t*>(stored.data());
  char buffer[kFieldBufferSize];
  EXPECT_EQ(Utf8(UnitField(buffer, unit, "W_C=")), "医生");
  EXPECT_STREQ(UnitField(buffer, unit, "G_C="), "N");
  EXPECT_STREQ(UnitField(buffer, unit, "E_C="), "");
  EXPECT_STREQ(UnitField(buffer, unit, "W_E="), "doctor");
  EXPECT_STREQ(UnitField(buffer, unit, "G_E="), "V");
  EXPECT_EQ(Utf8(UnitField(buffer, unit, "DEF=")), "human|人");
  EXPECT_EQ(UnitField(buffer, unit, "XYZ="), nullptr);
  EXPECT_STREQ(buffer, "");
}

TEST(UnitField, ReadsOnlyWithinTheStoredLength) {
  char buffer[kFieldBufferSize];
  // The last value runs to the unit's end when there is no CR.
  std::string stored = test::StoredUnit("NO.=000001\r\nDEF=" + Gbk("human|人"));
  stored += "\r\nW_E=beyond\r\n";
  const auto* unit = reinterpret_cast<const uint8_t*>(stored.data());
  EXPECT_EQ(Utf8(UnitField(buffer, unit, "DEF=")), "human|人");
  EXPECT_EQ(UnitField(buffer, unit, "W_E="), nullptr);
  // A tag cut by the unit's end is no tag.
  const std::string cut = test::StoredUnit("NO.=000001\r\nW_E");
  EXPECT_EQ(UnitField(buffer, reinterpret_cast<const uint8_t*>(cut.data()), "W_E="), nullptr);
  // A value's length is taken modulo 256.
  const std::string wide = test::StoredUnit("W_E=" + std::string(300, 'w') + "\r\n");
  EXPECT_EQ(std::strlen(UnitField(buffer, reinterpret_cast<const uint8_t*>(wide.data()), "W_E=")),
            44u);
}

}  // namespace
}  // namespace veltra
