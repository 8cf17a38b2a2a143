// engine_test.cc: the engine object before and after its lifecycle operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

TEST(Engine, FreshInstanceIsEmpty) {
  // The same object that VInitial fills, so these expectations hold only if nothing was loaded
  // earlier in the process.
  KnowledgeBase& kb = Engine();
  EXPECT_EQ(kb.GetRecordCount(), 0);
  EXPECT_FALSE(kb.Loaded());
  EXPECT_EQ(kb.image(), nullptr);  // and with it every table of the dictionary
  EXPECT_TRUE(kb.Edits().empty());
  EXPECT_EQ(kb.Trees().text, nullptr);
  EXPECT_EQ(kb.Trees().cursor, 0);
  // A zero first byte is an empty name, so no sememe or role slot is filled yet.
  for (const auto& slot : *kb.Names().sememes) EXPECT_EQ(slot[0], 0);
  for (const auto& slot : *kb.Names().roles) EXPECT_EQ(slot[0], 0);
  for (int p = 0; p < kKeySememeCount; ++p) EXPECT_EQ(kb.KeySememes()[p], 0);
  EXPECT_STREQ(kb.DataPath(), "");
}

TEST(Engine, DestroyingAnEmptyEngineFreesNothing) {
  // Built apart from Engine(), so its destructor runs here, on an object that never loaded. A
  // release of something never acquired would crash the test; reaching SUCCEED is the whole check.
  auto kb = std::make_unique<KnowledgeBase>();
  kb.reset();
  SUCCEED();
}

// Calls every export with ordinary arguments; the caller checks what it may.
void CallEveryExport() {
  // make_unique zero-fills both result areas, so the calls start from cleared memory.
  auto hits = std::make_unique<HitList>();
  auto groups = std::make_unique<HitGroup[]>(VELTRA_MAX_GROUPS);
  std::vector<int32_t> ids(VELTRA_DITTO_IDS);
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  // Chinese words, an English word and a full sememe name, each passed to every search mode below,
  // even where the kind of text does not suit the mode.
  for (const char* utf8 : {"好", "人", "good", "aValue|属性值"}) {
    const std::string word = test::Gbk(utf8);
    for (int32_t mode : {0x1003, 0x1004, 0x1010, 0x1103, 0x1104}) {
      VSearchWord(word.c_str(), hits.get(), mode);
    }
    for (int32_t mode : {0x2001, 0x2002, 0x2003, 0x2102}) {
      VSearchDEF(word.c_str(), groups.get(), mode);
    }
    for (int32_t mode = 0x3001; mode <= 0x3008; ++mode) {
      VSearchRelative(word.c_str(), groups.get(), mode);
    }
    VGetUnDittoDEF(1, word.c_str(), ids.data());
  }
  for (uint8_t selector : {0, 255, 1, 2, 16, 128}) VGetItem(2, selector, buffer);
  VGetUnDittoWord(1, 256, ids.data());
  VGetUnDittoWord(1, 0, ids.data());
  for (uint16_t code = 0x4001; code <= 0x4004; ++code) VStatItemCount(code);
  const test::Entry entry{
      .wc = "人", .gc = "N", .ec = "", .we = "person", .ge = "N", .ee = "", .def = "human|人"};
  // VSameRecordID reads the length from the unit itself, so it needs the stored form;
  // VSaveTempUnit further down takes bare text and a separate length.
  const std::string stored = test::StoredUnit(test::UnitText(entry, 1));
  VSameRecordID(stored.data());
  const std::string def = test::Gbk("human|人,human|人");
  int32_t position = 0, length = 0;
  VVerifyDEF(def.data(), static_cast<int32_t>(def.size()), &position, &length);
  int32_t depth = 0, positions[VELTRA_TREE_POSITIONS];
  // The tree is chosen first because the node calls after it take no tree argument and work from
  // the engine's current position.
  VPutNewTree(0);
  VNextTreeNodeDepth();
  VGetNewNode();
  VLocateNode(0, &depth, positions, "human");
  VExportTree(0);
  VExportTree(VELTRA_DRAW_LAST_SIBLING);
  VSaveOntologyTree("tree.txt");
  VExportVeltra();
  const std::string unit = test::UnitText(entry);
  VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), VELTRA_OP_APPEND);
  // Staging comes first so the commit has something to act on, and the read after it tries the
  // engine in whatever state the commit left.
  VCommitUpdatedUnit();
  VGetItem(1, 0, buffer);
}

// A load that fails leaves an engine that every export can be called on.
TEST(Engine, EveryExportIsSafeAfterAFailedLoad) {
  const struct {
    const char* what;
    // Damages the files already written in the current directory. Lambdas without captures convert
    // to this plain pointer.
    void (*Break)();
    bool loaded;  // a missing key sememe still loads the image
  } cases[] = {
      {"image one byte short",
       [] {
         // Read, shortened by the last byte and written back: all that remains is intact, so only
         // the length can give the damage away.
         std::string image = test::ReadFile("Veltra.idx");
         image.pop_back();
         test::WriteFile("Veltra.idx", image);
       },
       false},
      {"name file with text after the roles",
       [] { test::WriteFile("VeltraCDR.idx", test::ReadFile("VeltraCDR.idx") + "x"); }, false},
      {"no first key sememe",
       [] {
         std::string names = test::ReadFile("VeltraCDR.idx");
         const std::string key = test::Gbk("aValue|属性值\r\n");
         // Swaps one line for another, so the number of lines stays the same. If the key were not
         // found, replace would throw instead of quietly testing an undamaged file.
         names.replace(names.find(key), key.size(), "aValuf|x\r\n");
         test::WriteFile("VeltraCDR.idx", names);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::Dictionary()
        .Add({.wc = "好", .we = "good", .def = "aValue|属性值,goodness|好坏,good|好,desired|良"})
        .Add({.wc = "手", .we = "hand", .def = "part|部件,%human|人"})
        .Add({.wc = "人", .we = "person", .def = "human|人"})
        .ValuePairs({{"good|好", "bad|坏"}})
        .Tree(0, {{0, "entity|实体"}, {1, "human|人"}})
        .Write();
    // Must stand between writing the dictionary and loading it, or the load would see whole files.
    c.Break();
    testing::internal::CaptureStdout();
    // Zero in all three cases, even where the image stays loaded, so the return value alone does
    // not tell whether Loaded() holds.
    EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
    EXPECT_EQ(Engine().Loaded(), c.loaded);
    CallEveryExport();
    testing::internal::GetCapturedStdout();
    // None of the calls, the commit included, may change whether an image is loaded.
    EXPECT_EQ(Engine().Loaded(), c.loaded);
  }
}

}  // namespace
}  // namespace veltra
