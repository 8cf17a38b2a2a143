// serve_params.cc: the API's parameters checked, the route table, and staged records marked.
#include <map>

#include "errors.h"
#include "searches.h"
#include "serve_api.h"
#include "text.h"

namespace veltra_host {

namespace {

// Impl::Api takes each pattern as a regular expression that must fit the whole path, and passes
// what the groups catch to the handler in order. The last field asks for the edit check before the
// handler runs, so GET /api/edits, which only reads, needs edits switched on and the token too.
constexpr ApiRoute kRoutes[] = {
    {"GET", "/api/info", InfoEndpoint, false},
    {"GET", "/api/search", SearchEndpoint, false},
    {"GET", "/api/show", ShowEndpoint, false},
    {"GET", R"(/api/record/(\d+))", RecordEndpoint, false},
    {"GET", R"(/api/record/(\d+)/relations)", RelationsEndpoint, false},
    {"GET", "/api/synonyms", SynonymsEndpoint, false},
    {"GET", "/api/antonyms", AntonymsEndpoint, false},
    {"GET", "/api/converse", ConverseEndpoint, false},
    {"GET", "/api/related", RelatedEndpoint, false},
    {"GET", "/api/repeats", RepeatsEndpoint, false},
    {"GET", "/api/same-def", SameDefEndpoint, false},
    {"GET", "/api/stats", StatsEndpoint, false},
    {"GET", "/api/verify", VerifyEndpoint, false},
    {"GET", "/api/export", ExportEndpoint, false},
    {"GET", "/api/trees", TreesEndpoint, false},
    {"GET", "/api/tree/find", TreeFindEndpoint, false},
    {"GET", R"(/api/tree/(\d+))", TreeWalkEndpoint, false},
    {"GET", R"(/api/tree/(\d+)/draw)", TreeDrawEndpoint, false},
    {"GET", "/api/edits", StagedEndpoint, true},
    {"POST", "/api/edits", StageEndpoint, true},
    {"DELETE", "/api/edits", DiscardEndpoint, true},
    {"DELETE", R"(/api/edits/(\d+))", DiscardOneEndpoint, true},
    {"POST", "/api/commit", CommitEndpoint, true},
};

// Null means the parameter is absent, which callers can tell from one that is present but empty.
// The pointer leads into request.params and is good only while the request lives.
const std::string* Find(const ApiRequest& request, const char* name) {
  const auto found = request.params.find(name);
  return found == request.params.end() ? nullptr : &found->second;
}

// A record of a document: an object with the record's fields.
bool IsRecord(const Json& value) {
  // The contains tests come before the lookup, because operator[] on a const object must not be
  // asked for a key it lacks.
  return value.is_object() && value.contains("id") && value["id"].is_number_integer() &&
         value.contains("w_c") && value.contains("def");
}

// Walks the document depth first and changes it in place. A record ends the descent whether or not
// it is edited; other objects and arrays are searched item by item.
void Mark(Json& value, const std::map<int32_t, const Unit*>& edited) {
  if (IsRecord(value)) {
    const auto found = edited.find(value["id"].get<int32_t>());
    if (found == edited.end()) return;
    const Unit& unit = *found->second;
    // For a deletion the unit's own copy of the record takes the place of what was read. This has
    // to come before "staged" is set, since the assignment replaces the whole object.
    if (unit.operation == Operation::kDelete) value = RecordJson(unit.record);
    value["staged"] = NameOf(unit.operation);
    return;
  }
  if (value.is_structured()) {
    for (Json& item : value) Mark(item, edited);
  }
}

}  // namespace

std::span<const ApiRoute> ApiRoutes() { return kRoutes; }

std::string TextParam(const ApiRequest& request, const char* name, size_t max_characters,
                      bool required) {
  const std::string* value = Find(request, name);
  if (value == nullptr || value->empty()) {
    if (required) throw ApiError(400, std::string("give the parameter ") + name);
    return "";
  }
  try {
    // Checked before the characters are counted, so that the count runs over well-formed UTF-8.
    CheckUtf8(*value, name);
  } catch (const InputError& error) {
    throw ApiError(400, error.what());
  }
  // The limit is in characters, not bytes: three Chinese characters of three bytes each count as
  // 3, not 9.
  if (Utf8Characters(*value) > max_characters) {
    throw ApiError(400, std::string(name) + " is longer than the " +
                            std::to_string(max_characters) + " characters it may take");
  }
  return *value;
}

// Both ends of the range are allowed. The fallback is returned as given, without a range check,
// and only when the parameter is absent; an empty value goes on to ParseId.
int NumberParam(const ApiRequest& request, const char* name, int low, int high, int fallback) {
  const std::string* value = Find(request, name);
  if (value == nullptr) return fallback;
  const auto number = ParseId(*value);
  if (!number || *number < low || *number > high) {
    throw ApiError(400, std::string(name) + " must be a whole number from " + std::to_string(low) +
                            " to " + std::to_string(high) + ", not \"" + *value + "\"");
  }
  return static_cast<int>(*number);
}

Language LanguageParam(const ApiRequest& request) {
  const std::string* value = Find(request, "language");
  if (value == nullptr || value->empty() || *value == "auto") return Language::kAuto;
  if (*value == "chinese") return Language::kChinese;
  if (*value == "english") return Language::kEnglish;
  throw ApiError(400, "language must be auto, chinese or english, not \"" + *value + "\"");
}

bool ConvertParam(const ApiRequest& request) {
  const std::string* value = Find(request, "convert");
  if (value == nullptr || value->empty() || *value == "1") return true;
  if (*value == "0") return false;
  throw ApiError(400,
                 "convert must be 1 (convert traditional characters) or 0, not \"" + *value + "\"");
}

// A bad id answers 404 rather than 400, because it is part of the path. The caller must hold a
// lock, as the dictionary is asked for its records.
int32_t RecordParam(const ApiRequest& request, const Dictionary& dictionary) {
  const auto id = request.captures.empty() ? std::nullopt : ParseId(request.captures.front());
  if (!id || !dictionary.IsRecord(*id)) {
    throw ApiError(404, "no record " + (request.captures.empty() ? "" : request.captures.front()) +
                            ": the dictionary holds records 1 to " +
                            std::to_string(dictionary.record_count()));
  }
  return static_cast<int32_t>(*id);
}

void MarkStaged(Json& document, const std::vector<Unit>& staged) {
  std::map<int32_t, const Unit*> edited;
  for (const Unit& unit : staged) {
    // Units without a positive edited id mark nothing. When two units edit one record, the later
    // one in staging order wins. The map points into staged, which must not change until Mark is
    // done.
    if (unit.edited > 0) edited[unit.edited] = &unit;
  }
  if (!edited.empty()) Mark(document, edited);
}

}  // namespace veltra_host
