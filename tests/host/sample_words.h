// sample_words.h: the test dictionary and what the tests expect of it, in one place.
//
// The tests run on the shipped sample dictionary compiled into VELTRA_TEST_DICT (one CMake
// variable); the few cases the sample cannot show (an empty tree) use the small hand-written
// example in VELTRA_EXAMPLE_DICT. To move the tests to another dictionary, point the variable
// there and update these tables.
#pragma once

#include <string>
#include <vector>

namespace veltra_test {

inline const std::string kDict = VELTRA_TEST_DICT;
inline const std::string kExampleDict = VELTRA_EXAMPLE_DICT;

struct Counts {
  int records, distinct_wc, distinct_we, distinct_wc_def, distinct_we_def;
};
inline constexpr Counts kCounts = {10000, 7047, 4081, 9455, 4338};

// A Chinese word with one record, its English word, and its traditional spelling.
inline const std::string kWord = "医生";
inline const std::string kEnglish = "doctor";
inline const std::string kTraditional = "醫生";
inline const std::string kMissingWord = "不存在";
// A word with three records and two DEFs: kitchen knife and vegetable knife share one, the
// cleaver has the other. A search shows one record per DEF; show shows all three.
inline const std::string kRepeatedWord = "菜刀";
inline constexpr size_t kRepeatedWordRecords = 3;

// Word searches: the W_C of the hits, in the library's order.
struct SearchCase {
  std::vector<std::string> args;  // after "search"
  std::vector<std::string> wc;    // empty: nothing found
};
inline const std::vector<SearchCase> kSearches = {
    {{"医生"}, {"医生"}},
    {{kRepeatedWord}, {kRepeatedWord, kRepeatedWord}},
    // 医 has three records with three DEFs: ordered by W_C, then DEF text.
    {{"医", "--mode", "contains"}, {"留医", "医", "医", "医", "医护", "医生", "医药", "医院"}},
    {{"餐", "--mode", "prefix"}, {"餐", "餐", "餐点", "餐馆", "餐食", "餐厅", "餐饮店"}},
    {{"汽车", "--mode", "suffix"}, {"公共汽车", "汽车", "通用汽车", "载货汽车"}},
    {{"汽车", "--mode", "contains"}, {"公共汽车", "汽车", "通用汽车", "通用汽车公司", "载货汽车"}},
    // Traditional characters are searched as simplified ones.
    {{"汽車"}, {"汽车"}},
    // 医, 医生 and 先生 share W_E and DEF with 大夫: one hit per English word and DEF.
    {{"doctor"}, {"大夫"}},
    {{"car", "--mode", "prefix"}, {"车", "车门", "车窗"}},
    {{"door", "--mode", "word"}, {"后门", "车门", "户", "大门", "门把", "前门", "拉环", "屏门"}},
    {{"car", "door"}, {"车门"}},
    // One record per distinct DEF naming the sememe without a role ("%car|汽车" counts).
    {{"car|汽车", "--mode", "sememe"},
     {"车", "头罩", "加速踏板", "窗口", "车窗", "挡泥板", "倒车挡", "车门", "汽油机", "后备箱"}},
    {{"car", "--mode", "sememe"},
     {"车", "头罩", "加速踏板", "窗口", "车窗", "挡泥板", "倒车挡", "车门", "汽油机", "后备箱"}},
    {{"不存在"}, {}},
    {{"Car"}, {}},  // English is case-sensitive
    {{"doctor", "--chinese"}, {}},
};

// Grouped searches: for each group, its size and the W_C of its records in order; a group of
// more records lists some of them, in their order.
struct GroupExpect {
  size_t count;
  std::vector<std::string> wc;
};
struct GroupCase {
  std::vector<std::string> args;
  std::vector<GroupExpect> groups;
  int status;
};
inline const std::vector<GroupCase> kGroupSearches = {
    {{"synonyms", "汽车"}, {{3, {"内燃机车", "汽车", "自动车"}}}, 0},
    {{"synonyms", "医生"}, {{4, {"大夫", "先生", "医", "医生"}}}, 0},
    // An English word keeps the records of the hit's Chinese word, one per English word.
    {{"synonyms", "doctor"}, {{1, {"大夫"}}}, 1},
    {{"antonyms", "热"}, {{6, {"薄", "冰", "寒", "冷", "栗", "凉"}}}, 0},
    // One group per record of 好 whose value has a counterpart: close, easy, good.
    {{"antonyms", "好"},
     {{6, {"辽", "渺", "赊", "疏", "遐", "邃"}},
      {11, {"板", "背", "刚", "固", "艰", "困难", "老", "难", "铁", "硬", "蹇"}},
      {5, {"臭", "错", "歹", "坏", "赖"}}},
     0},
    {{"antonyms", "good"}, {{2, {"臭", "臭"}}}, 0},  // bad, smell bad
    {{"converse", "买"}, {{6, {"承销", "处理", "沽", "卖", "售", "销"}}}, 0},
    {{"converse", "丈夫"},
     {{9, {"婚", "家小", "老婆", "女人", "妻", "妻小", "妻子", "媳妇", "阃"}}},
     0},
    {{"related", "汽车", "--relation", "parts"},
     {{22, {"车窗", "车门", "挡泥板", "后备箱", "汽油机", "油门"}}},
     0},
    {{"related", "人", "-r", "attributes"}, {{58, {"胆", "胆量", "嗓音", "勇气"}}}, 0},
    {{"related", "树", "-r", "materials"}, {{34, {"红木", "松木", "榆木", "桦木"}}}, 0},
    {{"related", "教", "-r", "agents"},
     {{20, {"奠基人", "开拓者"}}, {35, {"导师", "教师", "老师", "先生"}}},
     0},
    {{"related", "切", "-r", "tools"}, {{37, {"菜刀", "斧头", "凿子"}}, {7, {"尺子", "铅笔"}}}, 0},
    {{"related", "吃", "-r", "places"},
     {{7, {"汇合"}}, {10, {"面包店"}}, {18, {"餐馆", "饭店", "中餐馆"}}},
     0},
    {{"related", "睡觉", "-r", "places"},
     {{9, {"内室", "寝", "寝室", "睡房", "卧房", "卧内", "卧铺", "卧室", "一房一厅"}}},
     0},
    {{"related", "睡觉", "-r", "times"},
     {{11,
       {"初夜", "春宵", "洞房花烛夜", "假寐", "觉", "眯", "睡午觉", "午觉", "午睡", "午休", "盹"}}},
     0},
    // Ordered by English word: bedroom, couchette, one bedroom and one living room.
    {{"related", "sleep", "-r", "places"}, {{3, {"内室", "卧铺", "一房一厅"}}}, 0},
    {{"related", "汽车", "--relation", "tools"}, {}, 1},
    {{"antonyms", "不存在"}, {}, 1},
};

// The ditto lookups: records with the same word and DEF, and with the same DEF text.
struct DittoCase {
  std::string word;
  std::vector<std::string> repeats;   // the W_C of the repeats group
  std::string sememe;                 // the sememe same-def looks under
  std::vector<std::string> same_def;  // the W_C of the same-def group
};
inline const std::vector<DittoCase> kDittos = {
    // automobile, bus and car: three records, one W_C and DEF.
    {"汽车",
     {"汽车", "汽车", "汽车"},
     "car|汽车",
     {"车", "车", "出租车", "德士", "的", "的士", "公车", "公共汽车", "内燃机车", "汽车", "汽车",
      "汽车", "小轿车", "自动车"}},
    // A record no other shares: each lookup finds only the record itself.
    {"车门", {"车门"}, "part|部件", {"车门"}},
};

// DEF checks: the error kind and its span in characters, with its text; kind "" for a sound
// DEF.
struct VerifyCase {
  std::string def;
  std::string kind;
  int position, length;
  std::string text;
};
inline const std::vector<VerifyCase> kVerifies = {
    {"human|人,*teach|教,teacher|师", "", 0, 0, ""},
    {"human|人,,*teach|教", "empty-item", 7, 2, ",,"},
    {"human|人,*tech|教", "unknown-name", 8, 7, "*tech|教"},
    {"human|人,*teach|教,*teach|教", "repeated-item", 8, 17, "*teach|教,*teach|教"},
    // The library's span for a name after a space ends inside 教: the whole character is shown.
    {"human|人, *tech|教", "unknown-name", 8, 8, " *tech|教"},
    // Sound to the library, but stored with the space as the item's symbol.
    {"human|人, *teach|教", "stored-otherwise", 8, 1, " "},
    // The form comes first: the library would call *teach|教 an unknown name.
    {"{human|人,*teach|教", "stored-otherwise", 16, 1, "教"},
};
// A name in no table and no tree, and a sememe made of it.
inline const std::string kUnknownName = "nosuch";
inline const std::string kUnknownSememe = kUnknownName + "|无";

// Trees: tree 0's root and size, a node with its position path, and a tree whose first
// child has children.
inline const std::string kRoot0 = "entity|实体";
inline constexpr int kTree0Nodes = 417;
inline const std::string kNodeEnglish = "car";
inline const std::string kNodeChinese = "汽车";
inline const std::vector<int> kNodePositions = {0, 0, 3, 8, 0, 10, 8, 2, 0};
inline const std::vector<std::string> kNodePath = {
    "entity|实体",          "physical|有形", "object|物体",         "whole|整体", "artifact|人工物",
    "instrumentality|器具", "vehicle|车辆",  "MotorVehicle|机动车", "car|汽车"};
inline constexpr int kSmallTree = 8;
inline constexpr int kSmallTreeSize = 91;
inline const std::vector<std::string> kSmallTreeStart = {
    "counterpart|对应", "acceptEvaluate|衔", "reject|剔除", "accept|受取", "refuse|拒绝"};
inline const std::string kSmallTreeDrawn = "  ├ acceptEvaluate|衔\n  │ └ reject|剔除\n";
// An empty tree of the example dictionary; every tree of the sample has nodes.
inline constexpr int kEmptyTree = 4;

// A unit the tests append, and the DEF it carries.
inline const std::string kNewUnit =
    "W_C=医师\nG_C=N\nW_E=physician\nG_E=N\nDEF=human|人,doctor|医生\n";
inline const std::string kNewWord = "医师";
// The same W_C and DEF as kWord under another W_E: a repeat of kWord's record.
inline const std::string kRepeatUnit =
    "W_C=医生\nG_C=N\nW_E=physician\nG_E=N\nDEF=human|人,doctor|医生\n";

}  // namespace veltra_test
