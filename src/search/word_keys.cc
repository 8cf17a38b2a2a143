// word_keys.cc: English words and their keys.
#include "search/word_keys.h"

#include <cstring>

#include "engine/messages.h"

namespace veltra {

int LetterCode(uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return 0;
}

bool IsWordSeparator(uint8_t c) { return c == 0 || c == '\r' || c == ' ' || c == ','; }

// Over-long words keep their first kWordSlot - 1 bytes and words past the last slot are
// dropped: "Out" reports the excess, and nothing is written beyond a slot or the list.
int SplitWords(const char* text, WordList* list) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0 && IsWordSeparator(*p)) ++p;
  int words = 0;
  int length = 0;  // bytes met in the current word, stored or not
  bool in_word = false;
  auto close_word = [&] {
    if (words < kWordListSlots) list->words[words][length < kWordSlot ? length : kWordSlot - 1] = 0;
    ++words;
    length = 0;
    in_word = false;
  };
  for (; *p != 0; ++p) {
    if (!IsWordSeparator(*p)) {
      if (length >= kWordSlot) PrintMessage("Out");
      if (words < kWordListSlots && length < kWordSlot - 1) {
        list->words[words][length] = static_cast<char>(*p);
      }
      ++length;
      in_word = true;
    } else if (in_word) {
      close_word();
      if (words > kWordListSlots) PrintMessage("Out");
    }
  }
  if (in_word) close_word();
  return words < kWordListSlots ? words : kWordListSlots;
}

int DropRepeatedKeys(WordList* list, int count) {
  if (count > kWordListSlots) count = kWordListSlots;
  if (count < 0) count = 0;
  int i = 0;
  while (i < count) {
    const int key = WordKey(list->words[i]);
    bool repeated = false;
    for (int j = 0; j < i && !repeated; ++j) repeated = WordKey(list->words[j]) == key;
    if (!repeated) {
      ++i;
      continue;
    }
    // The last word in use takes the place of the repeated one, which is examined again.
    --count;
    if (count != i) std::memcpy(list->words[i], list->words[count], kWordSlot);
  }
  return count;
}

int WordKey(const char* word) {
  const size_t n = std::strlen(word);
  if (n == 0) return 0;
  const auto* w = reinterpret_cast<const uint8_t*>(word);
  return LetterCode(w[0]) * 1024 + LetterCode(w[n - 1]) * 32 + LetterCode(w[n / 2]);
}

}  // namespace veltra
