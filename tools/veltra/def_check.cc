// def_check.cc: the checks a DEF passes before it is staged, and naming what they found.
#include "def_check.h"

#include <algorithm>
#include <string_view>

#include "common/def_text.h"
#include "library.h"
#include "text.h"

namespace veltra_host {

namespace {

// The width in bytes of the GBK character that starts at offset at.
size_t CharacterWidth(const std::string& gbk, size_t at) {
  return static_cast<unsigned char>(gbk[at]) >= 0x81 && at + 1 < gbk.size() ? 2 : 1;
}

// The span [position, position + length) of the GBK text, kept inside it and widened to whole
// characters (the verifier can end a span inside one), in UTF-8 and in characters.
DefError Located(const std::string& gbk, size_t position, size_t length) {
  const std::string_view text = gbk;
  size_t begin = std::min(position, gbk.size());
  size_t end = begin + std::min(length, gbk.size() - begin);
  if (begin < gbk.size()) begin = veltra::tools::LastGbkCharStart(text.substr(0, begin + 1));
  if (end > begin) {
    const size_t last = veltra::tools::LastGbkCharStart(text.substr(0, end));
    end = std::max(end, last + CharacterWidth(gbk, last));
  }
  DefError error;
  error.byte_position = begin;
  error.byte_length = end - begin;
  error.before = ToUtf8(gbk.substr(0, error.byte_position));
  error.span = ToUtf8(gbk.substr(error.byte_position, error.byte_length));
  error.after = ToUtf8(gbk.substr(error.byte_position + error.byte_length));
  error.position = GbkCharacters(gbk, error.byte_position);
  error.length = Utf8Characters(error.span);
  return error;
}

// The error VVerifyDEF finds, or nothing when it calls the DEF sound.
std::optional<DefError> LibraryError(const std::string& gbk) {
  int32_t position = 0, length = 0;
  const bool bad = LibraryCall([&] {
    return VVerifyDEF(gbk.data(), static_cast<int32_t>(gbk.size()), &position, &length) != 0;
  });
  if (!bad) return std::nullopt;
  DefError error = Located(gbk, std::max(position, 0), std::max(length, 0));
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

DefError StoredOtherwise(const std::string& gbk, const veltra::tools::DefProblem& problem) {
  // The span is the character where the text goes wrong.
  DefError error = Located(gbk, problem.offset, 1);
  error.kind = kStoredOtherwise;
  error.what = ToUtf8(problem.message);
  return error;
}

}  // namespace

std::optional<DefError> FindDefError(const std::string& gbk) {
  // The form first: the verifier misreads a DEF whose braces or parentheses do not close.
  if (const auto problem = veltra::tools::CheckDefForm(gbk)) return StoredOtherwise(gbk, *problem);
  if (auto error = LibraryError(gbk)) return error;
  // What the verifier does not tell: whether the library would store the DEF as written.
  if (const auto problem =
          veltra::tools::CompareStoredDef(gbk, veltra::tools::StoredDefText(gbk))) {
    return StoredOtherwise(gbk, *problem);
  }
  return std::nullopt;
}

Json VerifyJson(const std::string& def, const std::optional<DefError>& error) {
  Json document = {{"command", "verify"}, {"def", def}, {"valid", !error}};
  if (!error) {
    document["error"] = nullptr;
    return document;
  }
  document["error"] = {{"kind", error->kind},
                       {"message", error->what},
                       {"position", error->position},
                       {"length", error->length},
                       {"byte_position", error->byte_position},
                       {"byte_length", error->byte_length},
                       {"text", error->span}};
  return document;
}

}  // namespace veltra_host
