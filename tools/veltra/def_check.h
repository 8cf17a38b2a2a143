// def_check.h: a DEF text checked as staging checks it, its error located in UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "output.h"

namespace veltra_host {

// The kind of a DEF the library would store otherwise than written.
inline constexpr char kStoredOtherwise[] = "stored-otherwise";

struct DefError {
  // "empty-item", "repeated-item" or "unknown-name" (the library's verifier), or
  // "stored-otherwise": the library would store the DEF otherwise than written.
  const char* kind;
  // For people: "an empty item", ...; for "stored-otherwise" the compiler's message, which
  // may run over several lines.
  std::string what;
  size_t byte_position;  // the span in the GBK text
  size_t byte_length;
  size_t position;  // the span in characters
  size_t length;
  std::string before, span, after;  // the text around and in the span, UTF-8
};

// The first reason to refuse the GBK DEF text, or nothing when it is sound, in the order
// staging checks: its form (braces, the part in parentheses, an empty DEF), then the
// library's verifier, then whether the library would store it as written. A "stored-otherwise"
// span is the one character where the text goes wrong (none past its end).
std::optional<DefError> FindDefError(const std::string& gbk);

// command "verify", def, valid, error (kind, message, position, length, byte_position,
// byte_length, text; null when sound).
Json VerifyJson(const std::string& def, const std::optional<DefError>& error);

}  // namespace veltra_host
