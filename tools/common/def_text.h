// def_text.h: DEF texts that the library would store otherwise than they are written, told
// from the text alone.
//
// The library's encoder reads a DEF leniently: a space before a name becomes the item's
// symbol, two symbols become "^" and the second, a "=" with no role name before it is
// dropped, text after "<>" in its item is dropped, a part in parentheses runs to the end of
// the text whether it closes or not, and a DEF in braces loses its last character whatever it
// is. Each such DEF reads back from the dictionary otherwise than it was written, or loses
// items to the text kept in parentheses. The compiler and the hosts refuse them before they
// are stored, and say why. Texts and messages are GBK.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltra::tools {

struct DefProblem {
  size_t offset = 0;    // the place in the DEF text, in bytes
  std::string message;  // GBK, may run over several lines
};

// The DEF's form, before any name is looked up: an empty DEF, braces that do not close, and a
// part in parentheses that does not stand alone after a comma at the end of the DEF, or does
// not close. (How long a part in parentheses may be is the library's limit, not the text's.)
std::optional<DefProblem> CheckDefForm(std::string_view def);

// The DEF as the library stores and shows it, worked out from the text by the encoder's
// rules, taking every name to be in the tables: def itself when nothing is altered. Meant for
// a DEF that CheckDefForm passed.
std::string StoredDefText(std::string_view def);

// def against stored, the form the library keeps: their first difference is reported at its
// first character, with both forms. When they are the same, a space where an item's symbol
// stands is still reported, as it is stored as the symbol.
std::optional<DefProblem> CompareStoredDef(std::string_view def, std::string_view stored);

// CheckDefForm, then CompareStoredDef with StoredDefText: all that the text alone tells.
std::optional<DefProblem> CheckDefText(std::string_view def);

// The offset of the last character of GBK text (stepping over two-byte characters).
size_t LastGbkCharStart(std::string_view text);

}  // namespace veltra::tools
