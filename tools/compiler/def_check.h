// def_check.h: DEF texts that the library would store otherwise than they are written.
//
// The library's encoder reads a DEF leniently: a space before a name becomes the item's
// symbol, two symbols become "^" and the second, text after "<>" is dropped, a part in
// parentheses runs to the end of the text whether it closes or not. Each such DEF reads
// back from the dictionary otherwise than the source said, or loses items to the text kept
// in parentheses. The compiler refuses them and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/name_tables.h"

namespace veltra::compiler {

struct DefProblem {
  size_t offset = 0;    // the place in the DEF text, in bytes
  std::string message;  // GBK, may run over several lines
};

// The DEF's form, before any name is looked up: an empty DEF, braces that do not close, and a
// part in parentheses that does not stand alone after a comma at the end of the DEF, does
// not close, or is too long to store.
std::optional<DefProblem> CheckDefForm(std::string_view def);

// Decodes the DEF of record (a packed record as the library builds it from the unit that
// holds def) and compares it with def; a difference is reported at its first character, with
// both forms. A space where an item's symbol stands is reported even when it reads back.
std::optional<DefProblem> CheckStoredDef(const NameTables& names, const uint8_t* record,
                                         std::string_view def);

}  // namespace veltra::compiler
