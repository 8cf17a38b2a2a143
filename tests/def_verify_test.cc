// def_verify_test.cc: the DEF checker's error spans, item reading and duplicate test.
#include "records/def_verify.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/dictionary.h"
#include "support/engine_names.h"
#include "support/gbk.h"
#include "support/name_table_file.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Gbk;

class VerifyDef : public ::testing::Test {
 protected:
  void SetUp() override { kb_ = test::EngineWithNames({}, test::DefaultRoleNames()); }

  // Verifies the bytes of text exactly, with no NUL after them.
  bool Verify(const std::string& text, int32_t* position, int32_t* length) {
    std::vector<char> bytes(text.begin(), text.end());
    const std::vector<char> before = bytes;
    const bool error =
        kb_->VerifyDEF(bytes.data(), static_cast<int32_t>(bytes.size()), position, length);
    EXPECT_EQ(bytes, before) << "the caller's text was changed";
    return error;
  }

  std::unique_ptr<KnowledgeBase> kb_;
};

struct SpanCase {
  const char* utf8;
  int32_t position;
  int32_t length;
};

TEST_F(VerifyDef, ReportsTheSpanOfTheFirstError) {
  const SpanCase cases[] = {
      // Two commas in a row: the first comma and the second.
      {"human|人,,place|地方", 8, 2},
      {"{human|人,,place|地方}", 9, 2},
      // An empty first item: its comma; an empty last item: the comma before it.
      {",human|人", 0, 1},
      {"{,human|人}", 1, 1},
      {"human|人,", 8, 1},
      {"{human|人,}", 9, 1},
      {"human|人,,(place|地方)", 8, 2},
      // An unknown role: the role at the item's start; the check ends with that item.
      {"agent=human|人,bogus=place|地方,nosuch|无", 15, 5},
      // An unknown sememe after a role: from the byte after "=", the sememe and one more.
      {"agent=nosuch|无,human|人", 6, 10},
      // ... and cut at the end of the text when it is the last item.
      {"human|人,agent=nosuch|无", 15, 9},
      // With no role: from the item start, which covers a symbol.
      {"human|人,#nosuch|无,place|地方", 9, 10},
      // A sememe error in an item replaces its role error.
      {"bogus=nosuch|无", 6, 9},
      // An empty role before "=": the span starts at the "=".
      {"=nosuch|无", 0, 10},
      // The same item twice: from the byte before the first to the comma after the second.
      {"human|人,place|地方,human|人", 0, 28},
      {"place|地方,human|人,time|时间,human|人,InstitutePlace|场所", 10, 28},
      // With a role, the span runs between the role's first two occurrences.
      {"agent=human|人,agent=human|人", 0, 29},
      {"agent=place|地方,agent=human|人,agent=human|人", 0, 31},
      // A "(" with no comma before it: the whole text is the list.
      {"(human|人)", 0, 10},
  };
  for (const SpanCase& c : cases) {
    int32_t position = -7, length = -7;
    EXPECT_TRUE(Verify(Gbk(c.utf8), &position, &length)) << c.utf8;
    EXPECT_EQ(position, c.position) << c.utf8;
    EXPECT_EQ(length, c.length) << c.utf8;
  }
}

TEST_F(VerifyDef, SoundTextsLeaveTheOutputsAlone) {
  const char* cases[] = {
      "human|人",
      "agent=human|人,#place|地方,^%time|时间",
      // Equal sememes with different symbols or roles are different items.
      "human|人,#human|人",
      "agent=human|人,patient=human|人",
      "human|人,agent=human|人",
      // Neither the extra text nor the braces are looked at.
      "human|人,(nosuch|无,,human|人)",
      "{human|人,place|地方}",
      // No sememe to look up: "<>" without a role, a role and "=" alone.
      "<>",
      "agent=<>,place|地方",
      "agent=",
      "<>,<>",
      // An empty list has no items.
      "",
      "{}",
  };
  for (const char* utf8 : cases) {
    int32_t position = -7, length = -7;
    EXPECT_FALSE(Verify(Gbk(utf8), &position, &length)) << utf8;
    EXPECT_EQ(position, -7) << utf8;
    EXPECT_EQ(length, -7) << utf8;
  }
}

TEST_F(VerifyDef, ReadsOnlyTheGivenLength) {
  const std::string text = Gbk("human|人,nosuch|无");
  int32_t position = -7, length = -7;
  // Only "human|人" is given.
  EXPECT_FALSE(kb_->VerifyDEF(text.data(), 8, &position, &length));
  EXPECT_EQ(position, -7);
  // The whole text, without a NUL after it: the span ends with the text.
  EXPECT_TRUE(Verify(text, &position, &length));
  EXPECT_EQ(position, 9);
  EXPECT_EQ(length, 9);
}

TEST_F(VerifyDef, NamesTooLongForAnySlotAreUnknown) {
  const std::string role(30, 'r');
  const std::string sememe = std::string(60, 's') + Gbk("|人");
  int32_t position = 0, length = 0;
  EXPECT_TRUE(Verify(Gbk("human|人,") + role + "=" + Gbk("human|人"), &position, &length));
  EXPECT_EQ(position, 9);
  EXPECT_EQ(length, 30);
  EXPECT_TRUE(Verify(Gbk("human|人,") + sememe, &position, &length));
  EXPECT_EQ(position, 9);
  EXPECT_EQ(length, static_cast<int32_t>(sememe.size()));
}

TEST_F(VerifyDef, ItemsBeyondTheSixteenthAreCheckedForNamesButNotDuplicates) {
  // Sixteen different items: one sememe with fifteen different symbols.
  std::string items = Gbk("human|人");
  for (char symbol : std::string("!#$%&*+-./:;?@~")) {
    items += ',';
    items += symbol;
    items += Gbk("human|人");
  }
  int32_t position = -7, length = -7;
  EXPECT_FALSE(Verify(items + Gbk(",human|人"), &position, &length));
  EXPECT_EQ(position, -7);

  const int32_t end = static_cast<int32_t>(items.size());
  EXPECT_TRUE(Verify(items + Gbk(",place|地方,nosuch|无"), &position, &length));
  EXPECT_EQ(position, end + 12);
  EXPECT_EQ(length, 9);
  EXPECT_TRUE(Verify(items + Gbk(",place|地方,,time|时间"), &position, &length));
  EXPECT_EQ(position, end + 11);
  EXPECT_EQ(length, 2);
}

TEST_F(VerifyDef, PrintsTheSearchFailureOncePerUnknownName) {
  int32_t position = 0, length = 0;
  ::testing::internal::CaptureStdout();
  Verify(Gbk("bogus=nosuch|无"), &position, &length);
  const std::string miss = Gbk("\n折半查找失败");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), miss + miss);
}

TEST(ReadDefItem, CutsRoleSymbolAndSememe) {
  struct Case {
    const char* utf8;
    const char* role;
    int32_t symbol;
    const char* sememe;
    bool more;
  } cases[] = {
      {"human|人", "", 0, "human|人", false},
      {"agent=#human|人,x", "agent", '#', "human|人", true},
      {"^%human|人", "", '^' * 256 + '%', "human|人", false},
      {"agent=<>", "agent", '<' * 256 + '>', "", false},
      // A GBK byte in front of the name counts as a signed byte.
      {"人human|人", "", static_cast<int8_t>(0xC8) * 256 + static_cast<int8_t>(0xCB), "human|人",
       false},
      // A symbol at the item's end is not followed past it.
      {"agent=#,x", "agent", '#', "", true},
  };
  for (const Case& c : cases) {
    std::string list = Gbk(c.utf8);
    int32_t next = 0, symbol = -1;
    const char* sememe = nullptr;
    const char* role = nullptr;
    EXPECT_EQ(ReadDefItem(list.data(), &next, &sememe, &role, &symbol), c.more) << c.utf8;
    EXPECT_STREQ(role, c.role) << c.utf8;
    EXPECT_EQ(symbol, c.symbol) << c.utf8;
    EXPECT_STREQ(sememe, Gbk(c.sememe).c_str()) << c.utf8;
  }
  std::string empty = ",x";
  int32_t next = 0, symbol = 5;
  const char* sememe = "unchanged";
  const char* role = "unchanged";
  EXPECT_FALSE(ReadDefItem(empty.data(), &next, &sememe, &role, &symbol));
  EXPECT_EQ(next, 0);
  EXPECT_STREQ(sememe, "unchanged");
}

TEST(FindDuplicateItem, SkipsItemsWithUnknownOrNoNames) {
  const int32_t sememes[] = {-1, -1, kNoSememe, kNoSememe, 7, 7, kNoSememe, kNoSememe};
  const int32_t roles[] = {3, 3, 0, 0, -1, -1, 4, 4};
  const int32_t symbols[] = {0, 0, 15420, 15420, 0, 0, 0, 0};
  EXPECT_EQ(FindDuplicateItem(6, sememes, roles, symbols), -1);
  EXPECT_EQ(FindDuplicateItem(8, sememes, roles, symbols), 4 + kRoleDuplicate);
}

TEST(VerifyDefExport, ChecksAgainstTheLoadedNameTables) {
  test::TempDir dir;
  test::Dictionary dictionary;
  dictionary.Add({.wc = "人",
                  .gc = "",
                  .ec = "",
                  .we = "person",
                  .ge = "",
                  .ee = "",
                  .def = "agent=human|人"});
  dictionary.Write();
  ASSERT_EQ(VInitial(nullptr, 1), 1);
  const std::string sound = Gbk("agent=human|人,InstitutePlace|场所");
  const std::string broken = Gbk("agent=human|人,,InstitutePlace|场所");
  int32_t position = -7, length = -7;
  EXPECT_EQ(VVerifyDEF(sound.data(), static_cast<int32_t>(sound.size()), &position, &length), 0);
  EXPECT_EQ(position, -7);
  EXPECT_EQ(VVerifyDEF(broken.data(), static_cast<int32_t>(broken.size()), &position, &length), 1);
  EXPECT_EQ(position, 14);
  EXPECT_EQ(length, 2);
}

}  // namespace
}  // namespace veltra
