// serve_tree_api.cc: the tree endpoints: the list, a tree or part of it, finding a node, and
// the drawings.
#include "errors.h"
#include "searches.h"
#include "serve_api.h"
#include "tree_views.h"

namespace veltra_host {

namespace {

// Answers the web server's requests about the trees. An endpoint checks its parameters first,
// throwing ApiError for a bad one, then returns status 200 with a JSON document made by the tree
// views. The nodes come from served.trees(), while finding a name or making the text drawing goes
// through the library and so runs under the lock from UsingTreeCursor. Names are turned into GBK
// before that lock is taken, and the note of the conversion is merged into the finished document.
int TreeParam(const ApiRequest& request) {
  const auto tree = request.captures.empty() ? std::nullopt : ParseId(request.captures[0]);
  if (!tree || *tree >= VELTRA_TREE_COUNT) {
    throw ApiError(404, "no tree " + (request.captures.empty() ? "" : request.captures[0]) +
                            ": the trees are 0 to " + std::to_string(VELTRA_TREE_COUNT - 1));
  }
  return static_cast<int>(*tree);
}

// The name as the locator takes it, and the document's note of a conversion.
std::string LocatorNameParam(const ApiRequest& request, const char* name, Json* document) {
  std::string simplified;
  const std::string gbk = LocatorName(TextParam(request, name, kMaxWordCharacters, true),
                                      ConvertParam(request), &simplified);
  (*document)["converted"] = !simplified.empty();
  if (!simplified.empty()) (*document)["query"] = simplified;
  return gbk;
}

}  // namespace

ApiResponse TreesEndpoint(ServedDictionary& served, const ApiRequest&) {
  return {200, TreeListJson(served.trees())};
}

ApiResponse TreeWalkEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const int tree = TreeParam(request);
  const int depth = NumberParam(request, "depth", 0, VELTRA_TREE_POSITIONS, -1);
  const std::vector<TreeNode>& nodes = served.trees()[tree];
  // Without a start node there is nothing to locate, so this way out takes no lock.
  if (TextParam(request, "from", kMaxWordCharacters, false).empty()) {
    return {200, TreeWalkJson(tree, TopLevels(nodes, depth))};
  }
  Json note;
  const std::string gbk = LocatorNameParam(request, "from", &note);
  // Held until the function returns, so the node list is cut and the document built under it too.
  auto lock = served.UsingTreeCursor();
  const auto found = Locate(tree, gbk);
  if (!found) {
    throw ApiError(404,
                   "no node " + request.params.at("from") + " in tree " + std::to_string(tree));
  }
  Json document = TreeWalkJson(tree, Subtree(nodes, found->index, depth));
  document.update(note);
  return {200, std::move(document)};
}

ApiResponse TreeFindEndpoint(ServedDictionary& served, const ApiRequest& request) {
  // -1 lies outside the accepted range and stands for no tree chosen: the loop below then searches
  // all of them.
  const int only = NumberParam(request, "tree", 0, VELTRA_TREE_COUNT - 1, -1);
  Json note;
  const std::string gbk = LocatorNameParam(request, "name", &note);
  std::vector<TreeMatch> matches;
  {
    // The inner block lets the lock go before the document is built.
    auto lock = served.UsingTreeCursor();
    for (int tree = 0; tree < VELTRA_TREE_COUNT; ++tree) {
      if (only >= 0 && tree != only) continue;
      if (auto found = Locate(tree, gbk)) matches.push_back(*found);
    }
  }
  Json document = TreeFindJson(request.params.at("name"), matches);
  document.update(note);
  return {200, std::move(document)};
}

ApiResponse TreeDrawEndpoint(ServedDictionary& served, const ApiRequest& request) {
  const int tree = TreeParam(request);
  std::string format = TextParam(request, "format", 8, false);
  if (format.empty()) format = "text";
  if (format != "text" && format != "dot" && format != "json") {
    throw ApiError(400, "format must be text, dot or json, not \"" + format + "\"");
  }
  // Only the library's own drawing uses the library.
  ServedDictionary::TreeLock lock;
  // A lock made without a cursor holds nothing, so dot and json do not wait for other requests. It
  // is declared outside the if so that it lasts through TreeDrawJson in the return.
  if (format == "text") lock = served.UsingTreeCursor();
  return {200, TreeDrawJson(tree, format, served.trees()[tree])};
}

}  // namespace veltra_host
