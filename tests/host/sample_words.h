// sample_words.h: the test dictionary and what the tests expect of it, in one place.
//
// The tests run on the dictionary compiled into VELTRA_TEST_DICT (one CMake variable). To
// move them to another dictionary, point the variable there and update these tables.
#pragma once

#include <string>
#include <vector>

namespace veltra_test {

inline const std::string kDict = VELTRA_TEST_DICT;

struct Counts {
  int records, distinct_wc, distinct_we, distinct_wc_def, distinct_we_def;
};
inline constexpr Counts kCounts = {58, 57, 58, 58, 58};

// A Chinese word with one record, its English word, and its traditional spelling.
inline const std::string kWord = "医生";
inline const std::string kEnglish = "doctor";
inline const std::string kTraditional = "醫生";
inline const std::string kMissingWord = "不存在";
// A word with two records (two DEFs).
inline const std::string kTwoRecordWord = "高";

// Word searches: the W_C of the hits, in the library's order.
struct SearchCase {
  std::vector<std::string> args;  // after "search"
  std::vector<std::string> wc;    // empty: nothing found
};
inline const std::vector<SearchCase> kSearches = {
    {{"医生"}, {"医生"}},
    {{"医", "--mode", "contains"}, {"兽医", "医生", "医院"}},
    {{"医", "--mode", "prefix"}, {"医生", "医院"}},
    {{"医", "--mode", "suffix"}, {"兽医"}},
    {{"doctor"}, {"医生"}},
    {{"steering", "--mode", "prefix"}, {"方向盘"}},
    {{"wheel", "--mode", "word"}, {"方向盘", "车轮"}},
    {{"steering", "wheel"}, {"方向盘"}},
    {{"LandVehicle|车", "--mode", "sememe"}, {"汽车", "自行车", "方向盘", "发动机", "车轮"}},
    {{"LandVehicle", "--mode", "sememe"}, {"汽车", "自行车", "方向盘", "发动机", "车轮"}},
    {{"不存在"}, {}},
    {{"doctor", "--chinese"}, {}},
};

// Grouped searches: the W_C of each group's records.
struct GroupCase {
  std::vector<std::string> args;
  std::vector<std::vector<std::string>> groups;
  int status;
};
inline const std::vector<GroupCase> kGroupSearches = {
    {{"antonyms", "好"}, {{"坏"}}, 0},
    {{"antonyms", "good"}, {{"坏"}}, 0},
    {{"converse", "买"}, {{"卖"}}, 0},
    {{"synonyms", "医生"}, {{"医生"}}, 1},  // only the word itself
    {{"related", "汽车", "--relation", "parts"}, {{"车轮", "发动机", "方向盘"}}, 0},
    {{"related", "看病", "--relation", "agents"}, {{"兽医", "医生"}}, 0},
    {{"related", "see", "a", "doctor", "-r", "places"}, {{"医院"}}, 0},
    {{"related", "汽车", "--relation", "tools"}, {}, 1},
    {{"antonyms", "不存在"}, {}, 1},
};

// DEF checks: the error kind and its span in characters; kind "" for a sound DEF.
struct VerifyCase {
  std::string def;
  std::string kind;
  int position, length;
};
inline const std::vector<VerifyCase> kVerifies = {
    {"human|人,#occupation|职位,*cure|医治", "", 0, 0},
    {"human|人,,*cure|医治", "empty-item", 7, 2},
    {"human|人,*cur|医治", "unknown-name", 8, 7},
    {"human|人,*cure|医治,*cure|医治", "repeated-item", 8, 17},
};

// Trees: tree 0's root and size, a node with its position path, and a small tree drawn.
inline const std::string kRoot0 = "entity|实体";
inline constexpr int kTree0Nodes = 35;
inline const std::string kNodeEnglish = "human";
inline const std::string kNodeChinese = "人";
inline const std::vector<int> kNodePositions = {0, 0, 0, 0, 0, 0};
inline const std::vector<std::string> kNodePath = {
    "entity|实体", "thing|万物", "physical|物质", "animate|生物", "AnimalHuman|动物", "human|人"};
inline constexpr int kSmallTree = 2;
inline const std::vector<std::string> kSmallTreeNodes = {
    "attribute|属性", "appearance|外观", "color|颜色",   "stature|高低",
    "height|高度",    "beauty|美丑",     "quality|性质", "GoodBad|好坏"};
inline const std::string kSmallTreeDrawn = "  ├ appearance|外观\n";
inline constexpr int kEmptyTree = 4;

// A unit the tests append, and the DEF it carries.
inline const std::string kNewUnit =
    "W_C=医师\nG_C=N\nW_E=physician\nG_E=N\nDEF=human|人,#occupation|职位,*cure|医治,medical|医\n";
inline const std::string kNewWord = "医师";
// The same W_C and DEF as kWord under another W_E: a repeat of kWord's record.
inline const std::string kRepeatUnit =
    "W_C=医生\nG_C=N\nW_E=physician\nG_E=N\nDEF=human|人,#occupation|职位,*cure|医治,medical|医\n";

}  // namespace veltra_test
