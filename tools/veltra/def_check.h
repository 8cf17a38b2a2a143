// def_check.h: a DEF text checked by the library's verifier, its error located in UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "output.h"

namespace veltra_host {

struct DefError {
  const char* kind;      // "empty-item", "repeated-item" or "unknown-name"
  const char* what;      // the same for people: "an empty item", ...
  size_t byte_position;  // the span in the GBK text, as the library reports it
  size_t byte_length;
  size_t position;  // the span in characters
  size_t length;
  std::string before, span, after;  // the text around and in the span, UTF-8
};

// The error VVerifyDEF finds in the GBK DEF text, or nothing when it is sound.
std::optional<DefError> CheckDef(const std::string& gbk);

// command "verify", def, valid, error (kind, position, length, byte_position, byte_length,
// text; null when sound).
Json VerifyJson(const std::string& def, const std::optional<DefError>& error);

}  // namespace veltra_host
