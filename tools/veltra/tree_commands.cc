// tree_commands.cc: tree list, walk, find and draw on the command line.
#include <memory>

#include "command_line.h"
#include "errors.h"
#include "tree_views.h"

namespace veltra_host {

namespace {

// The name as the locator takes it; the user is told when it was simplified.
std::string LocatorNameFor(const Session& session, const std::string& name) {
  std::string simplified;
  const std::string gbk = LocatorName(name, !session.options.no_convert, &simplified);
  // simplified stays empty when nothing was converted, so the user sees the note only when the
  // search differs from what was typed.
  if (!simplified.empty()) {
    session.out().Note("traditional " + name + " searched as simplified " + simplified);
  }
  return gbk;
}

int List(Session& session) {
  // Called for its effect: ReadTrees takes no dictionary, so one must be loaded before it. The
  // other tree commands begin the same way.
  session.dictionary();
  const Output& out = session.out();
  const Trees trees = ReadTrees();
  std::vector<std::vector<std::string>> rows = {{"tree", "nodes", "roots"}};
  size_t total = 0;
  for (size_t tree = 0; tree < trees.size(); ++tree) {
    std::string root_text;
    for (const TreeNode& node : trees[tree]) {
      // Only nodes at depth 0 are roots; their names are joined with commas in the order of the
      // tree.
      if (node.depth == 0) root_text += (root_text.empty() ? "" : ", ") + node.name;
    }
    rows.push_back({std::to_string(tree), std::to_string(trees[tree].size()), root_text});
    total += trees[tree].size();
  }
  if (out.json()) {
    out.Document(TreeListJson(trees));
  } else {
    out.Columns(rows, 0, true);
  }
  if (total == 0) Warn("the dictionary's trees are empty");
  // Empty trees still print their table or document; the warning and kNotFound come on top.
  return total > 0 ? kFound : kNotFound;
}

struct WalkOptions {
  int tree = 0;
  std::string from;
  // -1 stands for no --depth given; the option itself takes no negative number.
  int depth = -1;
};

int Walk(Session& session, const WalkOptions& options) {
  session.dictionary();
  std::vector<TreeNode> nodes = ReadTree(options.tree);
  if (!options.from.empty()) {
    const auto found = Locate(options.tree, LocatorNameFor(session, options.from));
    if (!found)
      throw InputError("no node " + options.from + " in tree " + std::to_string(options.tree));
    // The index counts within this tree's full list, so the subtree must be cut from the nodes
    // just read for the same tree.
    nodes = Subtree(nodes, found->index, options.depth);
  } else {
    nodes = TopLevels(nodes, options.depth);
  }
  const Output& out = session.out();
  if (out.json()) {
    out.Document(TreeWalkJson(options.tree, nodes));
  } else {
    // Indentation counts from the first node shown, not from the root: started at depth 3, that
    // node gets no blanks and its children at depth 4 get two.
    const int base = nodes.empty() ? 0 : nodes.front().depth;
    for (const TreeNode& node : nodes) {
      // The floor of 0 matters because a negative count would turn into a huge string length.
      out.Line(std::string(2 * std::max(node.depth - base, 0), ' ') + node.name);
    }
  }
  if (nodes.empty()) Warn("tree " + std::to_string(options.tree) + " is empty");
  return nodes.empty() ? kNotFound : kFound;
}

struct FindOptions {
  std::string name;
  // -1 searches all the trees.
  int tree = -1;
};

int Find(Session& session, const FindOptions& options) {
  session.dictionary();
  // Converted once before the loop, so the note about simplifying is not repeated for each tree.
  const std::string gbk = LocatorNameFor(session, options.name);
  std::vector<TreeMatch> matches;
  for (int tree = 0; tree < VELTRA_TREE_COUNT; ++tree) {
    if (options.tree >= 0 && tree != options.tree) continue;
    // Locate gives at most one node, so a tree adds no more than one match.
    if (auto found = Locate(tree, gbk)) matches.push_back(*found);
  }
  const Output& out = session.out();
  if (out.json()) {
    out.Document(TreeFindJson(options.name, matches));
  } else {
    for (const TreeMatch& found : matches) {
      std::string positions, path;
      for (int32_t place : found.positions) {
        // Joins the places with dots, so 2, 1 and 3 print as 2.1.3; the names in path are joined
        // likewise with " > ".
        positions += (positions.empty() ? "" : ".") + std::to_string(place);
      }
      for (const std::string& name : found.path) path += (path.empty() ? "" : " > ") + name;
      out.Line(out.Paint("tree " + std::to_string(found.tree), Style::kHeading) + "  depth " +
               std::to_string(found.depth) + "  position " + positions);
      out.Line("  " + path);
    }
  }
  // Comes after the output, so --json still prints its document when nothing matched.
  if (matches.empty()) {
    Warn("no node named " + options.name +
         (options.tree >= 0 ? " in tree " + std::to_string(options.tree) : " in any tree"));
    return kNotFound;
  }
  return kFound;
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
  const Json document = TreeDrawJson(options.tree, options.format, nodes);
  const std::string text = out.json() || options.format == "json"
                               ? document.dump(2, ' ', false) + "\n"
                               : document[options.format].get<std::string>();
  WriteText(text, options.output);
  if (nodes.empty()) Warn("tree " + std::to_string(options.tree) + " is empty");
  // The drawing of an empty tree is still written; only the warning and the status tell it apart.
  return nodes.empty() ? kNotFound : kFound;
}

void AddTreeNumber(CLI::App* command, int* tree) {
  // The check follows VELTRA_TREE_COUNT, but this help text and that of list spell the numbers
  // out, so they must be changed along with it.
  command->add_option("tree", *tree, "The tree number, 0 to 10")
      ->required()
      ->check(CLI::Range(0, VELTRA_TREE_COUNT - 1));
}

}  // namespace

// Parsing runs no tree command: a callback only stores in *action what to run later with the
// session. The parser writes into the fields of options, and the action reads them after this
// function has returned, so each set lives in a shared_ptr that the callbacks copy.
void AddTreeCommands(CLI::App& app, Action* action) {
  auto* tree = app.add_subcommand("tree", "The ontology trees: list, walk, find a node, draw");
  // tree by itself is an error: exactly one subcommand must follow.
  tree->require_subcommand(1);
  tree->add_subcommand("list", "List the 11 trees with their roots and sizes")->callback([=] {
    *action = List;
  });
  {
    // Made anew each time the commands are added, so it starts from the defaults in WalkOptions.
    auto options = std::make_shared<WalkOptions>();
    auto* command = tree->add_subcommand("walk", "Print a tree's nodes, indented by depth");
    AddTreeNumber(command, &options->tree);
    command->add_option("--from", options->from, "Start at this node (English or Chinese name)");
    command->add_option("--depth", options->depth, "Levels below the start to show")
        ->check(CLI::NonNegativeNumber);
    // The outer lambda runs when walk was parsed; the inner one keeps its own share of options
    // until the action has run.
    command->callback([=] { *action = [=](Session& s) { return Walk(s, *options); }; });
  }
  {
    auto options = std::make_shared<FindOptions>();
    auto* command = tree->add_subcommand(
        "find", "Find a node by its English or Chinese name, with its position path");
    command->add_option("name", options->name, "English or Chinese name")->required();
    // Left out, the field keeps its -1; the range check applies only to a number the user gives.
    command->add_option("--tree", options->tree, "Search this tree only")
        ->check(CLI::Range(0, VELTRA_TREE_COUNT - 1));
    command->callback([=] { *action = [=](Session& s) { return Find(s, *options); }; });
  }
  {
    auto options = std::make_shared<DrawOptions>();
    auto* command = tree->add_subcommand(
        "draw", "Draw a tree: the library's text drawing, Graphviz DOT, or JSON");
    AddTreeNumber(command, &options->tree);
    // The check lets through only names that Draw can handle, and capture_default_str shows the
    // default, text, in the help.
    command->add_option("--format", options->format, "text, dot or json")
        ->check(CLI::IsMember({"text", "dot", "json"}))
        ->capture_default_str();
    command->add_option("--output,-o", options->output, "Write to this file");
    command->callback([=] { *action = [=](Session& s) { return Draw(s, *options); }; });
  }
}

}  // namespace veltra_host
