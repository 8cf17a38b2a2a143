// sample_dictionary_host.cc: the shipped sample dictionary, loaded through the public header
// as any host loads it, finds results for every search, relation and tree.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/gbk.h"
#include "veltra.h"

namespace {

using veltra::test::Gbk;
using veltra::test::Utf8;

// The library reads its files from the current directory, so the whole test program works in
// the compiled sample's folder; one load serves every test.
class SampleDictionary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(chdir(VELTRA_SAMPLE_DICT), 0) << "no compiled sample in " << VELTRA_SAMPLE_DICT;
    record_count_ = VInitial(nullptr, VELTRA_LOAD_ALL);
  }

  void SetUp() override { ASSERT_GT(record_count_, 9000) << "the sample did not load"; }

  static std::string Field(int32_t id, unsigned char selector) {
    char buffer[VELTRA_ITEM_BUFFER_SIZE];
    const char* text = VGetItem(static_cast<uint32_t>(id), selector, buffer);
    return text == nullptr ? std::string() : Utf8(text);
  }

  // W_C, W_E and DEF of every record a search or relation returned, for the messages.
  static std::string Describe(const std::vector<int32_t>& ids) {
    std::string out;
    for (int32_t id : ids) {
      out += Field(id, VELTRA_ITEM_WC) + "/" + Field(id, VELTRA_ITEM_WE) + " [" +
             Field(id, VELTRA_ITEM_DEF) + "]\n";
    }
    return out.empty() ? "(nothing)\n" : out;
  }

  static bool HasWord(const std::vector<int32_t>& ids, const std::string& chinese) {
    for (int32_t id : ids) {
      if (Field(id, VELTRA_ITEM_WC) == chinese) return true;
    }
    return false;
  }

  static std::vector<int32_t> GroupIds(const std::vector<HitGroup>& groups, int32_t count) {
    std::vector<int32_t> ids;
    for (int32_t g = 0; g < count; ++g) {
      ids.insert(ids.end(), groups[g].ids, groups[g].ids + groups[g].count);
    }
    return ids;
  }

  static int32_t record_count_;
};

int32_t SampleDictionary::record_count_ = 0;

struct Case {
  const char* word;  // UTF-8
  int32_t mode;
  const char* expected;  // a Chinese word among the results (UTF-8)
};

TEST_F(SampleDictionary, EveryWordSearchModeFindsRealWords) {
  const Case cases[] = {
      {"汽车", VELTRA_MODE_CHINESE_EXACT, "汽车"}, {"车", VELTRA_MODE_CHINESE_PREFIX, "车门"},
      {"车", VELTRA_MODE_CHINESE_SUFFIX, "汽车"},  {"车", VELTRA_MODE_CHINESE_CONTAINS, "公共汽车"},
      {"car", VELTRA_MODE_ENGLISH_EXACT, "车"},    {"car", VELTRA_MODE_ENGLISH_PREFIX, "车门"},
      {"door", VELTRA_MODE_ENGLISH_WORD, "车门"},
  };
  for (const Case& c : cases) {
    auto hits = std::make_unique<HitList>();
    const int32_t n = VSearchWord(Gbk(c.word).c_str(), hits.get(), c.mode);
    const std::vector<int32_t> ids(hits->ids, hits->ids + (n > 0 ? n : 0));
    EXPECT_TRUE(HasWord(ids, c.expected)) << c.word << " in mode 0x" << std::hex << c.mode
                                          << " should find " << c.expected << "; found:\n"
                                          << Describe(ids);
  }
  // A sememe search gives one record for each distinct definition holding the sememe.
  auto hits = std::make_unique<HitList>();
  const int32_t n = VSearchWord(Gbk("car|汽车").c_str(), hits.get(), VELTRA_MODE_SEMEME);
  ASSERT_GT(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NE(Field(hits->ids[i], VELTRA_ITEM_DEF).find("car|汽车"), std::string::npos)
        << Describe({hits->ids[i]});
  }
}

TEST_F(SampleDictionary, SameOppositeAndCounterpartDefinitionsFindTheirWords) {
  const Case cases[] = {
      {"汽车", VELTRA_DEF_SAME, "自动车"},           {"热", VELTRA_DEF_OPPOSITE_VALUE, "冷"},
      {"好", VELTRA_DEF_OPPOSITE_VALUE, "坏"},       {"买", VELTRA_DEF_COUNTERPART_HEAD, "卖"},
      {"丈夫", VELTRA_DEF_COUNTERPART_HEAD, "妻子"},
  };
  std::vector<HitGroup> groups(VELTRA_MAX_GROUPS);
  for (const Case& c : cases) {
    const int32_t n = VSearchDEF(Gbk(c.word).c_str(), groups.data(), c.mode);
    const std::vector<int32_t> ids = GroupIds(groups, n > 0 ? n : 0);
    EXPECT_TRUE(HasWord(ids, c.expected)) << c.word << " in mode 0x" << std::hex << c.mode
                                          << " should find " << c.expected << "; found:\n"
                                          << Describe(ids);
  }
}

TEST_F(SampleDictionary, EveryRelationFindsRelatedWords) {
  const Case cases[] = {
      {"汽车", VELTRA_REL_PARTS, "车门"},   {"人", VELTRA_REL_ATTRIBUTES, "胆量"},
      {"树", VELTRA_REL_MATERIALS, "榆木"}, {"教", VELTRA_REL_AGENTS, "老师"},
      {"切", VELTRA_REL_TOOLS, "菜刀"},     {"吃", VELTRA_REL_PLACES, "餐馆"},
      {"睡觉", VELTRA_REL_PLACES, "卧室"},  {"睡觉", VELTRA_REL_TIMES, "午觉"},
  };
  std::vector<HitGroup> groups(VELTRA_MAX_GROUPS);
  for (const Case& c : cases) {
    const int32_t n = VSearchRelative(Gbk(c.word).c_str(), groups.data(), c.mode);
    const std::vector<int32_t> ids = GroupIds(groups, n > 0 ? n : 0);
    EXPECT_TRUE(HasWord(ids, c.expected)) << c.word << " in relation 0x" << std::hex << c.mode
                                          << " should find " << c.expected << "; found:\n"
                                          << Describe(ids);
  }
  // The English word finds the same parts, grouped by their English words.
  const int32_t n = VSearchRelative("car", groups.data(), VELTRA_REL_PARTS | VELTRA_ENGLISH);
  EXPECT_TRUE(HasWord(GroupIds(groups, n > 0 ? n : 0), "车门"));
}

TEST_F(SampleDictionary, EveryTreeHasNodesAndFindsOneByName) {
  // One English name in each of the 11 trees.
  const char* names[VELTRA_TREE_COUNT] = {
      "car",   "buy", "courage", "hot",      "commerce",     "measure",
      "agent", "hot", "buy",     "commerce", "organization",
  };
  for (int32_t tree = 0; tree < VELTRA_TREE_COUNT; ++tree) {
    VPutNewTree(tree);
    int nodes = 0;
    while (VNextTreeNodeDepth() != VELTRA_TREE_END) {
      VGetNewNode();
      ++nodes;
    }
    EXPECT_GT(nodes, 5) << "tree " << tree;
    int32_t depth = -1;
    int32_t positions[VELTRA_TREE_POSITIONS] = {};
    EXPECT_EQ(VLocateNode(tree, &depth, positions, names[tree]), 1)
        << "tree " << tree << " has no node " << names[tree];
    EXPECT_GE(depth, 0);
  }
  // A Chinese name is found by its Chinese part.
  int32_t depth = -1;
  int32_t positions[VELTRA_TREE_POSITIONS] = {};
  EXPECT_EQ(VLocateNode(0, &depth, positions, Gbk("汽车").c_str()), 1);
}

}  // namespace
