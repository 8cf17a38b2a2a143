// word_keys_test.cc: splitting English text into words, keying words and dropping repeated keys.
#include "search/word_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/gbk.h"

namespace veltra {
namespace {

std::vector<std::string> Split(const std::string& text, std::string* printed = nullptr) {
  auto list = std::make_unique<WordList>();
  testing::internal::CaptureStdout();
  const int count = SplitWords(text.c_str(), list.get());
  const std::string out = testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = out;
  EXPECT_LE(count, kWordListSlots);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.emplace_back(list->words[i]);
  return words;
}

TEST(WordKeys, LetterCodesAndSeparators) {
  EXPECT_EQ(LetterCode('a'), 1);
  EXPECT_EQ(LetterCode('A'), 1);
  EXPECT_EQ(LetterCode('z'), 26);
  EXPECT_EQ(LetterCode('Z'), 26);
  // Digits, the punctuation on either side of each letter range, and high bytes.
  for (int c : {0x30, 0x39, 0x2D, 0x40, 0x5B, 0x60, 0x7B, 0x80, 0xC8, 0xFF}) {
    EXPECT_EQ(LetterCode(static_cast<uint8_t>(c)), 0) << c;
  }
  for (int c : {0, 13, 32, 44}) EXPECT_TRUE(IsWordSeparator(static_cast<uint8_t>(c))) << c;
  // Hyphen, apostrophe, LF, tab, semicolon, full stop, a letter, a GBK lead byte.
  for (int c : {0x2D, 0x27, 0x0A, 0x09, 0x3B, 0x2E, 0x61, 0xA1}) {
    EXPECT_FALSE(IsWordSeparator(static_cast<uint8_t>(c))) << c;
  }
}

TEST(WordKeys, KeyOfFirstLastAndMiddleLetter) {
  const struct {
    const char* word;
    int key;
  } cases[] = {
      {"Take", 20 * 1024 + 5 * 32 + 11},  // middle byte at 2: k
      {"off", 15 * 1024 + 6 * 32 + 6},
      {"OFF", 15 * 1024 + 6 * 32 + 6},
      {"ice-cream", 9 * 1024 + 13 * 32 + 3},  // middle byte at 4: the second c
      {"a", 1057},
      {"A", 1057},
      {"123", 0},
      {"zzz", 27482},
      {"x-1", 24 * 1024},  // last and middle bytes are no letters
  };
  for (const auto& c : cases) EXPECT_EQ(WordKey(c.word), c.key) << c.word;
  EXPECT_EQ(WordKey(""), 0);
  const std::string chinese = test::Gbk("人");
  EXPECT_EQ(WordKey(chinese.c_str()), 0);
}

TEST(WordKeys, SplitsAtSeparatorsOnly) {
  using Words = std::vector<std::string>;
  const struct {
    std::string text;
    Words words;
  } cases[] = {
      {"take off", {"take", "off"}},
      {", take off,", {"take", "off"}},
      {"a, A", {"a", "A"}},
      {"ice-cream", {"ice-cream"}},
      {"don't  stop\r", {"don't", "stop"}},
      {", ,\r ", {}},
      {"", {}},
      {"x", {"x"}},
      {test::Gbk("人 东,中"), {test::Gbk("人"), test::Gbk("东"), test::Gbk("中")}},
  };
  for (const auto& c : cases) {
    std::string printed;
    EXPECT_EQ(Split(c.text, &printed), c.words) << c.text;
    EXPECT_EQ(printed, "") << c.text;
  }
}

TEST(WordKeys, LongWordKeepsItsFirst39BytesAndReportsEachByteFrom40On) {
  const std::string word(45, 'w');
  std::string printed;
  const auto words = Split(word + " next", &printed);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], std::string(39, 'w'));
  EXPECT_EQ(words[1], "next");
  EXPECT_EQ(printed, "\nOut\nOut\nOut\nOut\nOut");  // bytes 40 to 44

  // A word of exactly 40 bytes loses its last byte without a report.
  EXPECT_EQ(Split(std::string(40, 'w'), &printed), std::vector<std::string>{std::string(39, 'w')});
  EXPECT_EQ(printed, "");
}

TEST(WordKeys, WordsPastTheListAreReportedAndDropped) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += 'w';
    text += std::to_string(i);
    text += ' ';
  }
  std::string printed;
  auto words = Split(text, &printed);
  ASSERT_EQ(words.size(), 32u);
  EXPECT_EQ(words[31], "w31");
  std::string expected;
  for (int i = 33; i <= 40; ++i) expected += "\nOut";
  EXPECT_EQ(printed, expected);

  // The 33rd word ended by the end of the text is not reported.
  text.clear();
  for (int i = 0; i < 33; ++i) text += (i ? " w" : "w") + std::to_string(i);
  words = Split(text, &printed);
  EXPECT_EQ(words.size(), 32u);
  EXPECT_EQ(printed, "");
}

TEST(WordKeys, DropRepeatedKeysKeepsTheFirstAndMovesTheLastIntoItsPlace) {
  using Words = std::vector<std::string>;
  const struct {
    Words in;
    Words out;
  } cases[] = {
      {{"ab", "cd", "AB", "ef", "gh"}, {"ab", "cd", "gh", "ef"}},
      {{"ab", "AB"}, {"ab"}},
      {{"a", "A", "a", "b"}, {"a", "b"}},  // "b" moves in, then is kept
      {{"take", "off"}, {"take", "off"}},
      {{"tick", "TaCk", "tuck"}, {"tick"}},  // one key: t, k, c
      {{}, {}},
  };
  for (const auto& c : cases) {
    auto list = std::make_unique<WordList>();
    for (size_t i = 0; i < c.in.size(); ++i) {
      std::snprintf(list->words[i], kWordSlot, "%s", c.in[i].c_str());
    }
    const int count = DropRepeatedKeys(list.get(), static_cast<int>(c.in.size()));
    Words out;
    for (int i = 0; i < count; ++i) out.emplace_back(list->words[i]);
    EXPECT_EQ(out, c.out) << (c.in.empty() ? "" : c.in[0]);
  }
}

}  // namespace
}  // namespace veltra
