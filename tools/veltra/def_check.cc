// def_check.cc: running VVerifyDEF and naming what it found.
#include "def_check.h"

#include <algorithm>

#include "library.h"
#include "text.h"

namespace veltra_host {

std::optional<DefError> CheckDef(const std::string& gbk) {
  int32_t position = 0, length = 0;
  const bool bad = LibraryCall([&] {
    return VVerifyDEF(gbk.data(), static_cast<int32_t>(gbk.size()), &position, &length) != 0;
  });
  if (!bad) return std::nullopt;
  DefError error;
  // Keep the span inside the text, whatever the library reports.
  error.byte_position = std::min<size_t>(std::max(position, 0), gbk.size());
  error.byte_length = std::min<size_t>(std::max(length, 0), gbk.size() - error.byte_position);
  error.before = ToUtf8(gbk.substr(0, error.byte_position));
  error.span = ToUtf8(gbk.substr(error.byte_position, error.byte_length));
  error.after = ToUtf8(gbk.substr(error.byte_position + error.byte_length));
  error.position = GbkCharacters(gbk, error.byte_position);
  error.length = Utf8Characters(error.span);
  // The verifier finds three errors, told apart by their spans: two commas; a repeated item,
  // whose span runs from one occurrence to the next over a comma; a name the tables lack.
  const size_t comma = error.span.find(',');
  if (error.span == ",,") {
    error.kind = "empty-item";
    error.what = "an empty item";
  } else if (comma != std::string::npos && comma + 1 < error.span.size()) {
    error.kind = "repeated-item";
    error.what = "a repeated item";
  } else {
    error.kind = "unknown-name";
    error.what = "a name not in the tables";
  }
  return error;
}

Json VerifyJson(const std::string& def, const std::optional<DefError>& error) {
  Json document = {{"command", "verify"}, {"def", def}, {"valid", !error}};
  if (!error) {
    document["error"] = nullptr;
    return document;
  }
  document["error"] = {{"kind", error->kind},
                       {"position", error->position},
                       {"length", error->length},
                       {"byte_position", error->byte_position},
                       {"byte_length", error->byte_length},
                       {"text", error->span}};
  return document;
}

}  // namespace veltra_host
