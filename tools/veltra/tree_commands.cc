// tree_commands.cc: tree list, walk, find and draw.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "command_line.h"
#include "errors.h"
#include "query.h"
#include "system.h"
#include "text.h"
#include "trees.h"

namespace veltra_host {

namespace {

// The index in nodes of the node at depth whose places among its siblings are positions (as
// VLocateNode reports them), or -1.
int IndexOfPosition(const std::vector<TreeNode>& nodes, int depth, const int32_t* positions) {
  int32_t count[VELTRA_TREE_POSITIONS] = {};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int d = nodes[i].depth;
    ++count[d];
    for (int k = d + 1; k < VELTRA_TREE_POSITIONS; ++k) count[k] = 0;
    if (d != depth) continue;
    bool same = true;
    for (int k = 0; k <= d && same; ++k) same = count[k] - 1 == positions[k];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// The names from the root down to the node at index.
std::vector<std::string> PathTo(const std::vector<TreeNode>& nodes, int index) {
  std::vector<std::string> path;
  int depth = nodes[index].depth;
  path.push_back(nodes[index].name);
  for (int i = index - 1; i >= 0 && depth > 0; --i) {
    if (nodes[i].depth < depth) {
      path.insert(path.begin(), nodes[i].name);
      depth = nodes[i].depth;
    }
  }
  return path;
}

// Whether a later sibling follows the node at index (the drawing needs to know).
bool HasLaterSibling(const std::vector<TreeNode>& nodes, size_t index) {
  for (size_t j = index + 1; j < nodes.size(); ++j) {
    if (nodes[j].depth < nodes[index].depth) return false;
    if (nodes[j].depth == nodes[index].depth) return true;
  }
  return false;
}

struct Found {
  int tree;
  int depth;
  std::vector<int32_t> positions;
  std::vector<std::string> path;
  int index;
};

// Finds name in tree with the library's locator: English names match the part before "|",
// Chinese names the part after it (in tree 6, the whole name).
std::optional<Found> Locate(int tree, const std::string& gbk) {
  int32_t depth = 0;
  int32_t positions[VELTRA_TREE_POSITIONS] = {};
  const bool found =
      LibraryCall([&] { return VLocateNode(tree, &depth, positions, gbk.c_str()) != 0; });
  if (!found || depth < 0 || depth >= VELTRA_TREE_POSITIONS) return std::nullopt;
  const std::vector<TreeNode> nodes = ReadTree(tree);
  const int index = IndexOfPosition(nodes, depth, positions);
  if (index < 0) return std::nullopt;
  return Found{tree, depth, std::vector<int32_t>(positions, positions + depth + 1),
               PathTo(nodes, index), index};
}

// The name as VLocateNode takes it: one part of "english|中文", Chinese simplified (and the
// user told so).
std::string LocatorName(const Session& session, std::string name) {
  if (const size_t bar = name.find('|'); bar != std::string::npos && bar > 0) {
    name = name.substr(0, bar);
  }
  CheckUtf8(name, "the name");
  if (!IsAscii(name) && !session.options.no_convert) {
    const std::string simplified = Simplify(name);
    if (simplified != name) {
      session.out().Note("traditional " + name + " searched as simplified " + simplified);
    }
    name = simplified;
  }
  return ToGbk(name, "the name");
}

int List(Session& session) {
  session.dictionary();
  const Output& out = session.out();
  Json trees = Json::array();
  std::vector<std::vector<std::string>> rows = {{"tree", "nodes", "roots"}};
  size_t total = 0;
  for (int tree = 0; tree < VELTRA_TREE_COUNT; ++tree) {
    const std::vector<TreeNode> nodes = ReadTree(tree);
    Json roots = Json::array();
    std::string root_text;
    for (const TreeNode& node : nodes) {
      if (node.depth != 0) continue;
      roots.push_back(node.name);
      root_text += (root_text.empty() ? "" : ", ") + node.name;
    }
    trees.push_back({{"tree", tree}, {"nodes", nodes.size()}, {"roots", roots}});
    rows.push_back({std::to_string(tree), std::to_string(nodes.size()), root_text});
    total += nodes.size();
  }
  if (out.json()) {
    out.Document({{"command", "tree list"}, {"trees", trees}});
  } else {
    out.Columns(rows, 0, true);
  }
  if (total == 0) Warn("the dictionary's trees are empty");
  return total > 0 ? kFound : kNotFound;
}

struct WalkOptions {
  int tree = 0;
  std::string from;
  int depth = -1;
};

int Walk(Session& session, const WalkOptions& options) {
  session.dictionary();
  std::vector<TreeNode> nodes = ReadTree(options.tree);
  if (!options.from.empty()) {
    const auto found = Locate(options.tree, LocatorName(session, options.from));
    if (!found)
      throw InputError("no node " + options.from + " in tree " + std::to_string(options.tree));
    size_t end = found->index + 1;
    while (end < nodes.size() && nodes[end].depth > found->depth) ++end;
    nodes = std::vector<TreeNode>(nodes.begin() + found->index, nodes.begin() + end);
  }
  if (options.depth >= 0 && !nodes.empty()) {
    const int limit = nodes.front().depth + options.depth;
    std::erase_if(nodes, [&](const TreeNode& node) { return node.depth > limit; });
  }
  const Output& out = session.out();
  if (out.json()) {
    Json list = Json::array();
    for (const TreeNode& node : nodes) list.push_back({{"depth", node.depth}, {"name", node.name}});
    out.Document({{"command", "tree walk"}, {"tree", options.tree}, {"nodes", list}});
  } else {
    const int base = nodes.empty() ? 0 : nodes.front().depth;
    for (const TreeNode& node : nodes) {
      out.Line(std::string(2 * std::max(node.depth - base, 0), ' ') + node.name);
    }
  }
  if (nodes.empty()) Warn("tree " + std::to_string(options.tree) + " is empty");
  return nodes.empty() ? kNotFound : kFound;
}

struct FindOptions {
  std::string name;
  int tree = -1;
};

int Find(Session& session, const FindOptions& options) {
  session.dictionary();
  const std::string gbk = LocatorName(session, options.name);
  std::vector<Found> matches;
  for (int tree = 0; tree < VELTRA_TREE_COUNT; ++tree) {
    if (options.tree >= 0 && tree != options.tree) continue;
    if (auto found = Locate(tree, gbk)) matches.push_back(*found);
  }
  const Output& out = session.out();
  if (out.json()) {
    Json list = Json::array();
    for (const Found& found : matches) {
      list.push_back({{"tree", found.tree},
                      {"depth", found.depth},
                      {"positions", found.positions},
                      {"name", found.path.back()},
                      {"path", found.path}});
    }
    out.Document({{"command", "tree find"}, {"name", options.name}, {"matches", list}});
  } else {
    for (const Found& found : matches) {
      std::string positions, path;
      for (int32_t place : found.positions) {
        positions += (positions.empty() ? "" : ".") + std::to_string(place);
      }
      for (const std::string& name : found.path) path += (path.empty() ? "" : " > ") + name;
      out.Line(out.Paint("tree " + std::to_string(found.tree), Style::kHeading) + "  depth " +
               std::to_string(found.depth) + "  position " + positions);
      out.Line("  " + path);
    }
  }
  if (matches.empty()) {
    Warn("no node named " + options.name +
         (options.tree >= 0 ? " in tree " + std::to_string(options.tree) : " in any tree"));
    return kNotFound;
  }
  return kFound;
}

// The library's own drawing of a tree, in UTF-8 with LF line ends.
std::string DrawText(int tree, const std::vector<TreeNode>& nodes) {
  sys::TempDir scratch;
  const std::string path = (scratch.path() / "tree.txt").string();
  LibraryCall([&] {
    if (VExportTree(tree) == 0) return;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const int code =
          HasLaterSibling(nodes, i) ? VELTRA_DRAW_HAS_SIBLING : VELTRA_DRAW_LAST_SIBLING;
      if (VExportTree(code) == 0) break;
    }
    VSaveOntologyTree(path.c_str());
  });
  std::ifstream file(path, std::ios::binary);
  const std::string gbk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::string text;
  for (char c : ToUtf8(gbk)) {
    if (c != '\r') text += c;
  }
  return text;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A Graphviz digraph, one node per tree node, edges from parent to child.
std::string DrawDot(int tree, const std::vector<TreeNode>& nodes) {
  std::string dot = "digraph tree" + std::to_string(tree) + " {\n  node [shape=box];\n";
  std::vector<size_t> parents;  // the open ancestors, one per depth
  for (size_t i = 0; i < nodes.size(); ++i) {
    dot += "  n" + std::to_string(i) + " [label=" + Quoted(nodes[i].name) + "];\n";
    parents.resize(std::min<size_t>(parents.size(), nodes[i].depth));
    if (!parents.empty()) {
      dot += "  n" + std::to_string(parents.back()) + " -> n" + std::to_string(i) + ";\n";
    }
    parents.push_back(i);
  }
  return dot + "}\n";
}

// The tree as nested {"name", "children"} objects, one array of roots.
Json DrawJson(const std::vector<TreeNode>& nodes) {
  Json roots = Json::array();
  std::vector<Json*> open;  // the children arrays of the open ancestors
  for (const TreeNode& node : nodes) {
    open.resize(std::min<size_t>(open.size(), node.depth));
    Json& siblings = open.empty() ? roots : *open.back();
    siblings.push_back({{"name", node.name}, {"children", Json::array()}});
    open.push_back(&siblings.back()["children"]);
  }
  return roots;
}

struct DrawOptions {
  int tree = 0;
  std::string format = "text";
  std::string output;
};

int Draw(Session& session, const DrawOptions& options) {
  session.dictionary();
  const std::vector<TreeNode> nodes = ReadTree(options.tree);
  const Output& out = session.out();
  Json document = {{"command", "tree draw"}, {"tree", options.tree}, {"format", options.format}};
  std::string text;
  if (options.format == "json") {
    document["roots"] = DrawJson(nodes);
  } else {
    const std::string drawing =
        options.format == "dot" ? DrawDot(options.tree, nodes) : DrawText(options.tree, nodes);
    document[options.format] = drawing;
    text = drawing;
  }
  if (out.json() || options.format == "json") text = document.dump(2, ' ', false) + "\n";
  WriteText(text, options.output);
  if (nodes.empty()) Warn("tree " + std::to_string(options.tree) + " is empty");
  return nodes.empty() ? kNotFound : kFound;
}

void AddTreeNumber(CLI::App* command, int* tree) {
  command->add_option("tree", *tree, "The tree number, 0 to 10")
      ->required()
      ->check(CLI::Range(0, VELTRA_TREE_COUNT - 1));
}

}  // namespace

void AddTreeCommands(CLI::App& app, Action* action) {
  auto* tree = app.add_subcommand("tree", "The ontology trees: list, walk, find a node, draw");
  tree->require_subcommand(1);
  tree->add_subcommand("list", "List the 11 trees with their roots and sizes")->callback([=] {
    *action = List;
  });
  {
    auto options = std::make_shared<WalkOptions>();
    auto* command = tree->add_subcommand("walk", "Print a tree's nodes, indented by depth");
    AddTreeNumber(command, &options->tree);
    command->add_option("--from", options->from, "Start at this node (English or Chinese name)");
    command->add_option("--depth", options->depth, "Levels below the start to show")
        ->check(CLI::NonNegativeNumber);
    command->callback([=] { *action = [=](Session& s) { return Walk(s, *options); }; });
  }
  {
    auto options = std::make_shared<FindOptions>();
    auto* command = tree->add_subcommand(
        "find", "Find a node by its English or Chinese name, with its position path");
    command->add_option("name", options->name, "English or Chinese name")->required();
    command->add_option("--tree", options->tree, "Search this tree only")
        ->check(CLI::Range(0, VELTRA_TREE_COUNT - 1));
    command->callback([=] { *action = [=](Session& s) { return Find(s, *options); }; });
  }
  {
    auto options = std::make_shared<DrawOptions>();
    auto* command = tree->add_subcommand(
        "draw", "Draw a tree: the library's text drawing, Graphviz DOT, or JSON");
    AddTreeNumber(command, &options->tree);
    command->add_option("--format", options->format, "text, dot or json")
        ->check(CLI::IsMember({"text", "dot", "json"}))
        ->capture_default_str();
    command->add_option("--output,-o", options->output, "Write to this file");
    command->callback([=] { *action = [=](Session& s) { return Draw(s, *options); }; });
  }
}

}  // namespace veltra_host
