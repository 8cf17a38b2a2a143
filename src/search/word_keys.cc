// word_keys.cc: English words and their keys.
#include "search/word_keys.h"

namespace veltra {

// TODO(indexes)
int LetterCode(uint8_t) { return 0; }
bool IsWordSeparator(uint8_t) { return false; }
int SplitWords(const char*, WordList*) { return 0; }
int DropRepeatedKeys(WordList*, int count) { return count; }
int WordKey(const char*) { return 0; }

}  // namespace veltra
