// synthetic.cc: generating invented dictionaries.
#include "compiler/synthetic.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/name_table_text.h"

namespace veltra::compiler {

namespace {

// A character of the first level of GB2312: rows 0xB0 to 0xD7, cells 0xA1 to 0xFE, the last
// row ending at 0xF9.
std::string CommonCharacter(std::mt19937& random) {
  // Offsets run from 0 to 39 * 94 + 88 = 3754, both ends included, which makes 3755 characters.
  // The last one, 3754, gives row 39 (0xD7) and cell 88 (0xF9), so the short last row is not
  // overrun.
  std::uniform_int_distribution<int> pick(0, (0xD7 - 0xB0) * 94 + (0xF9 - 0xA1));
  const int k = pick(random);
  return {static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94)};
}

// The length, min to max with both ends possible, counts characters; the word takes twice as many
// bytes. It is drawn before the characters, and that order is part of what a seed reproduces.
std::string ChineseWord(std::mt19937& random, int min, int max) {
  std::uniform_int_distribution<int> length(min, max);
  std::string word;
  for (int n = length(random); n > 0; --n) word += CommonCharacter(random);
  return word;
}

std::string EnglishWord(std::mt19937& random) {
  static const char* const kSyllables[] = {"ka", "lo", "mi",  "ten", "ra", "vel", "su", "dor",
                                           "pe", "an", "tri", "mo",  "ba", "gen", "li", "ster"};
  // The range of pick must match the 16 entries of kSyllables; a syllable may repeat within a
  // word.
  std::uniform_int_distribution<int> syllables(1, 4), pick(0, 15);
  std::string word;
  for (int n = syllables(random); n > 0; --n) word += kSyllables[pick(random)];
  return word;
}

}  // namespace

// Every draw comes from this one engine, so adding, dropping or moving a draw changes all the text
// generated after it for the same seed.
SyntheticSources MakeSyntheticDictionary(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> sememes = RequiredSememes();
  // The required sememes keep their places at the front, and invented ones fill the table up to
  // kSememeNames. The running number keeps the invented names distinct even when two draw the same
  // Chinese part.
  for (int i = 0; sememes.size() < kSememeNames; ++i) {
    char english[24];
    std::snprintf(english, sizeof english, "concept%04d|", i);
    sememes.push_back(english + ChineseWord(random, 2, 3));
  }
  const std::vector<std::string> roles = {"agent",      "patient", "content", "location",
                                          "instrument", "time",    "manner",  "scope"};
  Diagnostics quiet(stderr);
  SyntheticSources out;
  out.names = NameTableText(sememes, roles, "synthetic dictionary", &quiet);

  static const char* const kCategories[] = {"N", "V", "ADJ", "ADV"};
  static const char* const kSymbols[] = {"", "", "", "", "#", "%", "*", "@", "$", "&"};
  std::uniform_int_distribution<int> category(0, 3), items(1, 4), sememe(0, kSememeNames - 1),
      symbol(0, 9), role(0, 15), words(1, 2), example(0, 3);
  out.records.reserve(static_cast<size_t>(count) * 120);
  std::vector<int> used;
  for (int i = 0; i < count; ++i) {
    const char* g = kCategories[category(random)];
    std::string we = EnglishWord(random);
    if (words(random) == 2) we += " " + EnglishWord(random);
    std::string def;
    used.clear();
    for (int n = items(random); n > 0; --n) {
      // A sememe already in this DEF is drawn again, so no sememe repeats within a record.
      int s = sememe(random);
      while (std::find(used.begin(), used.end(), s) != used.end()) s = sememe(random);
      used.push_back(s);
      if (!def.empty()) {
        def += ",";
        // Half of the 16 values index the eight roles and the other half mean no role. The first
        // item never gets one, since this runs only after a comma.
        const int r = role(random);
        if (r < static_cast<int>(roles.size())) def += roles[r] + "=";
      }
      def += kSymbols[symbol(random)] + sememes[s];
    }
    const std::string wc = ChineseWord(random, 1, 4);
    // Both languages share one category, and about one record in four has a Chinese example.
    out.records += "NO.=000000\r\nW_C=" + wc + "\r\nG_C=" + g +
                   "\r\nE_C=" + (example(random) == 0 ? "~" + ChineseWord(random, 1, 2) : "") +
                   "\r\nW_E=" + we + "\r\nG_E=" + g + "\r\nE_E=\r\nDEF=" + def + "\r\n\r\n";
  }
  return out;
}

}  // namespace veltra::compiler
