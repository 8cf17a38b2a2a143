// word_keys.h: splitting English text into words and keying words for the word-key index.
#pragma once

#include <cstdint>

namespace veltra {

constexpr int kWordListSlots = 32;
constexpr int kWordSlot = 40;

struct WordList {
  char words[kWordListSlots][kWordSlot];
};

// An English query as the word-key index splits it, its repeated keys dropped.
struct EnglishQuery {
  bool readable = false;  // within the query's limits; otherwise the search finds nothing
  WordList words;
  int count = 0;
};

// 'a'..'z' and 'A'..'Z' give 1..26; every other byte gives 0.
int LetterCode(uint8_t c);
// NUL, CR, space and comma.
bool IsWordSeparator(uint8_t c);
// Splits text into list at separators; returns the number of words (at most kWordListSlots).
// A word keeps its first kWordSlot - 1 bytes and words past the last slot are dropped; "Out" is
// printed for each byte from position kWordSlot on and for each separator ending such a word.
int SplitWords(const char* text, WordList* list);
// Keeps the first word of each key, moving the last word into a dropped word's slot; returns
// the new count.
int DropRepeatedKeys(WordList* list, int count);
// LetterCode(first) * 1024 + LetterCode(last) * 32 + LetterCode(middle): 0 to 27482.
int WordKey(const char* word);

}  // namespace veltra
