// def_check.h: DEF texts that the library would store otherwise than they are written.
//
// What the text alone tells is in common/def_text.h, shared with the hosts; the compiler adds
// the library's limit on a part in parentheses, and compares the DEF with what the library's
// own decoder makes of the record it encoded, which covers every rule of the encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/def_text.h"
#include "files/name_tables.h"

namespace veltra::compiler {

using tools::DefProblem;

// The DEF's form, before any name is looked up (tools::CheckDefForm), and a part in
// parentheses too long to store.
std::optional<DefProblem> CheckDefForm(std::string_view def);

// Decodes the DEF of record (a packed record as the library builds it from the unit that
// holds def) and compares it with def; a difference is reported at its first character, with
// both forms. A space where an item's symbol stands is reported even when it reads back.
std::optional<DefProblem> CheckStoredDef(const NameTables& names, const uint8_t* record,
                                         std::string_view def);

}  // namespace veltra::compiler
