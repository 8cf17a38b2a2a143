// serve_api.h: the JSON API of veltra serve: one function per endpoint, from the request's
// parameters to its document, with the field names of veltra --json.
//
// The functions know nothing of HTTP: the server (serve_server.h) checks who asks, matches
// the route, and turns an ApiError or an InputError into an error document.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "output.h"
#include "query.h"
#include "serve_state.h"

namespace veltra_host {

// Bounds on what a request may ask for; longer is refused with 400.
inline constexpr size_t kMaxWordCharacters = 256;  // q, sememe, name
inline constexpr size_t kMaxDefCharacters = 1024;  // def
inline constexpr size_t kMaxUnitsPerRequest = 1000;
inline constexpr size_t kMaxBodyBytes = 1 << 20;

struct ApiRequest {
  std::map<std::string, std::string> params;  // the query's parameters, each given once
  std::vector<std::string> captures;          // what the route's pattern captured (an id)
  std::string body;                           // POST: a JSON document
  bool edits_allowed = false;                 // veltra serve --allow-edit
};

struct ApiResponse {
  int status = 200;
  Json body;
};

// A request the API refuses, with the HTTP status to answer and a message for people.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

using ApiHandler = ApiResponse (*)(ServedDictionary& served, const ApiRequest& request);

struct ApiRoute {
  const char* method;   // "GET", "POST" or "DELETE"
  const char* pattern;  // the whole path, as a regular expression
  ApiHandler handler;
  bool edits;  // needs --allow-edit and the token
};

// Every endpoint, in the order they are matched.
std::span<const ApiRoute> ApiRoutes();

// The parameters, checked. Each throws ApiError(400) naming the parameter and what it takes.
// Text: UTF-8, at most max_characters; absent or empty is refused when required, else "".
std::string TextParam(const ApiRequest& request, const char* name, size_t max_characters,
                      bool required);
// A whole number from low to high; fallback when absent.
int NumberParam(const ApiRequest& request, const char* name, int low, int high, int fallback);
// language: auto (the default), chinese or english. convert: 1 (the default) or 0.
Language LanguageParam(const ApiRequest& request);
bool ConvertParam(const ApiRequest& request);
// A record id from the route, which must name a record.
int32_t RecordParam(const ApiRequest& request, const Dictionary& dictionary);

// Marks each record of a document that has a staged edit with "staged": "modify" or
// "delete"; a record staged for deletion shows as it was (the library reads its id as the
// next record until the commit).
void MarkStaged(Json& document, const std::vector<Unit>& staged);

// The endpoints, by group (serve_read_api.cc, serve_tree_api.cc, serve_edit_api.cc).
ApiResponse InfoEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse SearchEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse ShowEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse RecordEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse RelationsEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse SynonymsEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse AntonymsEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse ConverseEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse RelatedEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse RepeatsEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse SameDefEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse StatsEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse VerifyEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse ExportEndpoint(ServedDictionary& served, const ApiRequest& request);

ApiResponse TreesEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse TreeWalkEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse TreeFindEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse TreeDrawEndpoint(ServedDictionary& served, const ApiRequest& request);

ApiResponse StagedEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse StageEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse DiscardEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse DiscardOneEndpoint(ServedDictionary& served, const ApiRequest& request);
ApiResponse CommitEndpoint(ServedDictionary& served, const ApiRequest& request);

}  // namespace veltra_host
