// test_main.cc: runs the suites, every test on an engine as a new process has it.
//
// On Linux CTest runs each test in a process of its own; under Wine, where a process starts
// slowly, the whole suite runs in a few. So that no test sees what an earlier one left in the
// library's single engine, the engine is built anew before every test.
#include <gtest/gtest.h>

#include <new>

#include "engine/knowledge_base.h"

namespace {

class FreshEngineForEveryTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    veltra::KnowledgeBase& engine = veltra::Engine();
    engine.~KnowledgeBase();
    new (&engine) veltra::KnowledgeBase();
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineForEveryTest);
  return RUN_ALL_TESTS();
}
