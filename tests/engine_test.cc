// engine_test.cc: the engine object before and after its lifecycle operations.
#include <gtest/gtest.h>

#include <memory>

#include "engine/knowledge_base.h"

namespace veltra {
namespace {

TEST(Engine, FreshInstanceIsEmpty) {
  KnowledgeBase& kb = Engine();
  EXPECT_EQ(kb.GetRecordCount(), 0);
  EXPECT_FALSE(kb.Loaded());
  EXPECT_EQ(kb.RecordArea, nullptr);
  EXPECT_EQ(kb.TreeArea, nullptr);
  EXPECT_EQ(kb.HitCounters, nullptr);
  EXPECT_EQ(kb.TempUnits, nullptr);
  EXPECT_EQ(kb.TreeText, nullptr);
  EXPECT_FALSE(kb.RecordOffsets);
  EXPECT_FALSE(kb.WordKeyStarts);
  for (const auto& slot : kb.SememeNames) EXPECT_EQ(slot[0], 0);
  for (const auto& slot : kb.RoleNames) EXPECT_EQ(slot[0], 0);
}

TEST(Engine, DestroyingAnEmptyEngineFreesNothing) {
  auto kb = std::make_unique<KnowledgeBase>();
  kb.reset();
  SUCCEED();
}

}  // namespace
}  // namespace veltra
