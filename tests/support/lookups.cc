// lookups.cc: results read back through the exports.
#include "support/lookups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/knowledge_base.h"
#include "support/gbk.h"

namespace veltra::test {

// The fields not named here stay empty strings and become blank lines in the unit text.
Entry WordEntry(const std::string& wc, const std::string& we, const std::string& def,
                const std::string& gc) {
  Entry e;
  e.wc = wc;
  e.gc = gc;
  e.we = we;
  e.def = def;
  return e;
}

// The marker "<null>" keeps a missing text apart from an empty one in a failed comparison.
std::string ItemText(int32_t id, uint8_t selector) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  const char* text = VGetItem(static_cast<uint32_t>(id), selector, buffer);
  return text == nullptr ? "<null>" : Utf8(text);
}

std::vector<std::string> GroupWords(const HitGroup& group, uint8_t selector) {
  std::vector<std::string> words;
  for (int i = 0; i < group.count; ++i) words.push_back(ItemText(group.ids[i], selector));
  return words;
}

// Tries the ids in ascending order and returns the first match. W_C alone may be shared by several
// records, so DEF has to match too. Ids start at 1, which leaves 0 free for "none".
int32_t IdOf(const std::string& wc, const std::string& def) {
  for (int32_t id = 1; id <= Engine().GetRecordCount(); ++id) {
    if (ItemText(id, VELTRA_ITEM_WC) == wc && ItemText(id, VELTRA_ITEM_DEF) == def) return id;
  }
  ADD_FAILURE() << "no record " << wc << " " << def;
  return 0;
}

void MarkDeleted(int32_t id) {
  char unit[VELTRA_ITEM_BUFFER_SIZE];
  // ASSERT macros leave the function at once, so a record without text is not staged.
  ASSERT_NE(VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, unit), nullptr) << id;
  // The length passed on leaves out the closing zero.
  const auto length = static_cast<uint16_t>(std::strlen(unit));
  ASSERT_EQ(VSaveTempUnit(unit, length, VELTRA_OP_DELETE), 1) << id;
}

}  // namespace veltra::test
