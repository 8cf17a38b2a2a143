// name_tables_test.cc: reading VeltraCDR.idx, its format rules, and the name searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "support/gbk.h"
#include "support/name_table_file.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Gbk;

// The expected output is compared whole, so a hit on this string also shows that nothing else was
// printed and that the message did not come twice.
const std::string kNotFound = std::string("\n") + kMsgNameNotFound;

// Just four of the 1610 names a table needs; SortedSememes returns them, in order, within a full
// list.
std::vector<std::string> SomeSememes() {
  return {Gbk("human|人"), Gbk("occupation|职位"), Gbk("entity|实体"), Gbk("AlphaFirst|甲")};
}

// Lines of a valid file, so that a case can break one rule.
struct NameFile {
  // The first "]" has to lie in the first 64 bytes and be followed at once by CR LF. The text
  // before it is free.
  std::string head = "[sememe names]\r\n";
  std::vector<std::string> sememes = test::SortedSememes(SomeSememes());
  // The leading CR LF is the empty line that must close the sememe list before the second header.
  std::string middle = "\r\n[role names]\r\n";
  std::vector<std::string> roles = test::SortedRoles(test::DefaultRoleNames());
  std::string tail;

  // Each name gets its CR LF here, so a valid file ends right after the CR LF of the last role,
  // and anything in tail is surplus.
  std::string Bytes() const {
    std::string out = head;
    for (const auto& s : sememes) out += s + "\r\n";
    out += middle;
    for (const auto& r : roles) out += r + "\r\n";
    return out + tail;
  }
};

TEST(NameTables, ReadFillsEverySlotInFileOrder) {
  test::TempDir dir;
  NameFile file;
  test::WriteFile("VeltraCDR.idx", file.Bytes());
  auto names = std::make_unique<NameTableSet>();
  // Leftover text in role slot 0, which no line of the file fills; the read itself has to clear
  // it.
  std::strcpy(names->roles[0], "stale");
  ASSERT_TRUE(ReadNameTables(names.get()));
  for (int i = 0; i < kSememeCount; ++i) EXPECT_EQ(names->sememes[i], file.sememes[i]) << i;
  EXPECT_STREQ(names->roles[0], "");
  for (int j = 1; j < kRoleCount; ++j) EXPECT_EQ(names->roles[j], file.roles[j - 1]) << j;
  uint16_t keys[kKeySememeCount];
  EXPECT_TRUE(ResolveKeySememes(names->view(), keys));
}

// Tests the limits from the accepted side. Names of 35 and 19 bytes leave one byte for the NUL;
// one byte more is refused in the table of bad files below. The "]" is byte 64 here, and byte 65
// there.
TEST(NameTables, NamesFillingTheirSlotsExactlyAreKept) {
  test::TempDir dir;
  NameFile file;
  file.sememes = test::SortedSememes({std::string(35, 'A')});  // 35 bytes, sorts first
  file.roles = test::SortedRoles({std::string(19, 'a')});
  file.head = std::string(63, '#') + "]\r\n";  // "]" at the last place of the window
  test::WriteFile("VeltraCDR.idx", file.Bytes());
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->ReadNameTables());
  EXPECT_EQ((*kb->Names().sememes)[0], std::string(35, 'A'));
  EXPECT_EQ((*kb->Names().roles)[1], std::string(19, 'a'));
}

struct BadNameFile {
  const char* what;
  void (*Break)(NameFile&);
};

// Each case starts from a valid NameFile and changes one thing. The repeated sememe keeps the
// count at 1610, so the strict order alone refuses it. The second header's window starts at the
// empty line: its CR LF and 62 "#" make 64 bytes, which puts "]" just outside.
const BadNameFile kBadNameFiles[] = {
    {"no ] in the first 64 bytes", [](NameFile& f) { f.head = std::string(64, '#') + "]\r\n"; }},
    {"] not followed by CR LF", [](NameFile& f) { f.head = "[names] \r\n"; }},
    {"a sememe name of 36 bytes", [](NameFile& f) { f.sememes[0] = std::string(36, 'A'); }},
    {"1609 sememe lines", [](NameFile& f) { f.sememes.pop_back(); }},
    {"1611 sememe lines", [](NameFile& f) { f.sememes.push_back("zzzz|z"); }},
    {"sememes out of order", [](NameFile& f) { std::swap(f.sememes[10], f.sememes[11]); }},
    {"a repeated sememe", [](NameFile& f) { f.sememes[11] = f.sememes[10]; }},
    {"a NUL inside a sememe name", [](NameFile& f) { f.sememes[5][2] = '\0'; }},
    {"an empty line among the sememes", [](NameFile& f) { f.sememes[3] = ""; }},
    {"no empty line after the sememes", [](NameFile& f) { f.middle = "[role names]\r\n"; }},
    {"no second ] within 64 bytes",
     [](NameFile& f) { f.middle = "\r\n" + std::string(62, '#') + "]\r\n"; }},
    {"71 role lines", [](NameFile& f) { f.roles.pop_back(); }},
    {"73 role lines", [](NameFile& f) { f.roles.push_back("zzzz"); }},
    {"a role name of 20 bytes", [](NameFile& f) { f.roles[0] = std::string(20, 'a'); }},
    {"roles out of order", [](NameFile& f) { std::swap(f.roles[0], f.roles[1]); }},
    {"an extra empty line at the end", [](NameFile& f) { f.tail = "\r\n"; }},
    {"text after the last role", [](NameFile& f) { f.tail = "x"; }},
    {"a line ending in LF alone",
     [](NameFile& f) {
       // Joins roles 3 and 4 with a bare LF and drops the second entry. The bytes still hold 72
       // names in order, but just 71 lines that end in CR LF.
       f.roles[3] += "\n" + f.roles[4];
       f.roles.erase(f.roles.begin() + 4);
     }},
};

TEST(NameTables, FileBreakingARuleIsRefusedWithOneLine) {
  for (const BadNameFile& bad : kBadNameFiles) {
    SCOPED_TRACE(bad.what);
    test::TempDir dir;
    NameFile file;
    bad.Break(file);
    test::WriteFile("VeltraCDR.idx", file.Bytes());
    auto kb = std::make_unique<KnowledgeBase>();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(kb->LoadData(nullptr, VELTRA_LOAD_NAMES_ONLY));
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The next check starts at 1 to skip the leading newline and allows no other.
    EXPECT_EQ(out.rfind("\nVeltraCDR.idx: ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n', 1), std::string::npos) << out;
    // Both tables must end up empty even when the broken rule is in the roles, after the sememes
    // have been read. ASSERT stops at the first filled slot instead of reporting hundreds.
    for (const auto& slot : *kb->Names().sememes) ASSERT_EQ(slot[0], 0);
    for (const auto& slot : *kb->Names().roles) ASSERT_EQ(slot[0], 0);
    EXPECT_FALSE(kb->Loaded());
  }
}

// The same refusal through the public call. The fault is a missing role, so the empty sememe slot
// checked at the end shows that names read earlier were not kept in the engine.
TEST(NameTables, VInitialReturnsZeroForABadNameFile) {
  test::TempDir dir;
  NameFile file;
  file.roles.pop_back();
  test::WriteFile("VeltraCDR.idx", file.Bytes());
  testing::internal::CaptureStdout();
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_NAMES_ONLY), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("VeltraCDR.idx"), std::string::npos);
  EXPECT_EQ((*Engine().Names().sememes)[0][0], 0);
}

TEST(NameTables, MissingFileIsFatal) {
  test::TempDir dir;
  // The statement runs in a child process that exits with code 1. A death test matches stderr
  // alone, so the child sends its stdout to a file, which the parent reads once the child has
  // ended.
  EXPECT_EXIT(
      {
        std::freopen("out.txt", "wb", stdout);
        auto kb = std::make_unique<KnowledgeBase>();
        kb->ReadNameTables();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("out.txt"), "\nCan't open VeltraCDR.idx.");
}

class NameSearch : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteNameTable(SomeSememes());
    ASSERT_TRUE(kb_->ReadNameTables());
  }
  // Returns the slot and hands the printed text back through out, so a test can check both the
  // result and whether the search stayed silent.
  int Sememe(const std::string& name, std::string* out) {
    testing::internal::CaptureStdout();
    const int s = kb_->FindSememe(name.c_str());
    *out = testing::internal::GetCapturedStdout();
    return s;
  }

  test::TempDir dir_;
  std::unique_ptr<KnowledgeBase> kb_ = std::make_unique<KnowledgeBase>();
};

TEST_F(NameSearch, FindsFirstAndLastSlotsAndMissesOutsideThem) {
  const auto sorted = test::SortedSememes(SomeSememes());
  std::string out;
  EXPECT_EQ(Sememe(sorted[0], &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Sememe(sorted[kSememeCount - 1], &out), kSememeCount - 1);
  // Slots follow the order of the file, so the place in the sorted list is the expected index.
  EXPECT_EQ(Sememe(Gbk("human|人"), &out),
            std::find(sorted.begin(), sorted.end(), Gbk("human|人")) - sorted.begin());
  // The misses are a bare prefix of a name, bytes above the GBK range, a name that extends a real
  // one, and the empty name. Only a whole name counts as found.
  for (const std::string& missing :
       {std::string("A"), std::string("\xff\xff"), Gbk("human|人们"), std::string("")}) {
    EXPECT_EQ(Sememe(missing, &out), -1) << missing;
    EXPECT_EQ(out, kNotFound);
  }
}

// Unlike an empty sememe name, an empty role name is a hit, at slot 0. The 72 names of the file
// therefore answer 1 to 72.
TEST_F(NameSearch, RolesIncludeTheEmptyRole) {
  const auto roles = test::SortedRoles(test::DefaultRoleNames());
  EXPECT_EQ(kb_->FindRole(""), 0);
  EXPECT_EQ(kb_->FindRole(roles[0].c_str()), 1);
  EXPECT_EQ(kb_->FindRole(roles[71].c_str()), 72);
  testing::internal::CaptureStdout();
  EXPECT_EQ(kb_->FindRole("zzzzzz"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
}

// Tables that hold one name alone, out of order: only a search that probes that slot first
// finds it, so the cases pin the first probes of the two searches.
TEST(NameSearchProbes, FirstProbesAreSlot804AndRole36) {
  auto names = std::make_unique<NameTableSet>();
  std::strcpy(names->sememes[804], "m");
  std::strcpy(names->roles[36], "m");
  testing::internal::CaptureStdout();
  // Halving 0 to 1609 gives 804, and halving 0 to 72 gives 36. An empty slot sorts below "m", so a
  // search that probed another slot first would move upward and miss.
  EXPECT_EQ(FindSememe(names->view(), "m"), 804);
  EXPECT_EQ(FindRole(names->view(), "m"), 36);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(KeySememes, MissingCommunityStopsAfterPosition17) {
  test::TempDir dir;
  std::vector<std::string> names = test::KeySememeNames();
  names.pop_back();  // "community|团体" is the last key
  test::WriteNameTable(names, test::DefaultRoleNames(), false);
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->ReadNameTables());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kb->ResolveKeySememes());
  // Read before the loop below, whose own FindSememe calls would print the message again on a
  // miss.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
  for (int p = 0; p < 18; ++p) {
    EXPECT_EQ(kb->KeySememes()[p], kb->FindSememe(kKeySememeNames[p])) << p;
    EXPECT_NE(kb->KeySememes()[p], kNotFound16);
  }
  // There are 19 keys, at positions 0 to 18, and the dropped one is the last.
  EXPECT_EQ(kb->KeySememes()[18], kNotFound16);
}

// Every key is looked up, so that none keeps an index from before (0 is a real sememe); the
// message still comes once.
TEST(KeySememes, EmptyTablesMissEveryKeyAndSayItOnce) {
  auto names = std::make_unique<NameTableSet>();
  uint16_t keys[kKeySememeCount] = {};
  // Both 0 and 7 could pass for real indexes, so a key that was skipped would keep a believable
  // wrong value.
  keys[1] = 7;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ResolveKeySememes(names->view(), keys));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
  for (int p = 0; p < kKeySememeCount; ++p) EXPECT_EQ(keys[p], kNotFound16) << p;
}

// Resolving must not stop at the first miss: position 0 gets the not-found mark, and positions 1
// to 18 still get the index a direct search gives.
TEST(KeySememes, AMissingEarlyKeyLeavesTheLaterOnesResolved) {
  test::TempDir dir;
  std::vector<std::string> names = test::KeySememeNames();
  names.erase(names.begin());  // "aValue|属性值", position 0
  test::WriteNameTable(names, test::DefaultRoleNames(), false);
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->ReadNameTables());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kb->ResolveKeySememes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
  EXPECT_EQ(kb->KeySememes()[0], kNotFound16);
  for (int p = 1; p < kKeySememeCount; ++p) {
    EXPECT_EQ(kb->KeySememes()[p], kb->FindSememe(kKeySememeNames[p])) << p;
  }
}

}  // namespace
}  // namespace veltra
