// lookups.h: reading results back through the exports, in UTF-8, for readable assertions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "veltra.h"

namespace veltra::test {

// An entry with only a Chinese word, an English word, a DEF and (optionally) a G_C.
Entry WordEntry(const std::string& wc, const std::string& we, const std::string& def,
                const std::string& gc = "");
// VGetItem's text for id and selector in UTF-8, or "<null>" when it returns null.
std::string ItemText(int32_t id, uint8_t selector);
// The W_C (or the field of selector) of a group's ids, in group order.
std::vector<std::string> GroupWords(const HitGroup& group, uint8_t selector = VELTRA_ITEM_WC);
// The id of the loaded record with this W_C and DEF text (UTF-8); a test failure when none.
int32_t IdOf(const std::string& wc, const std::string& def);
// Stages the delete of record id, with its own text as the unit.
void MarkDeleted(int32_t id);

}  // namespace veltra::test
