// command_line.cc: building the command line and running the command it names.
#include "command_line.h"

#include <iostream>
#include <memory>

#include "errors.h"
#include "output.h"

namespace veltra_host {

namespace {

// Builds the CLI11 parser of veltra, parses one command line with it and runs the work that line
// chose. RunCommandLine makes a new parser for every line, lets parsing fill in the session's
// options and an Action, and calls the Action only afterwards. Exceptions from either step become
// a message and an exit code here. CommandNames and SubcommandNames build the same parser and only
// read its commands, so their lists follow whatever BuildApp registers.
constexpr char kDescription[] =
    "veltra: browse and edit a bilingual (Chinese and English) concept dictionary.\n"
    "With no command, or with \"shell\", it starts an interactive prompt.\n"
    "Exit codes: 0 found, 1 not found, 2 usage or input error.";

// The parser keeps references to session.options and the action pointer and writes through them
// while parsing, so both must outlive it.
std::unique_ptr<CLI::App> BuildApp(Session& session, Action* action) {
  auto app = std::make_unique<CLI::App>(kDescription, "veltra");
  // Global options may follow the command: subcommands hand what they do not know upward.
  app->fallthrough();
  app->add_option("--dict", session.options.dict,
                  "Dictionary folder (holding Veltra.idx and VeltraCDR.idx); default: "
                  "$VELTRA_DICT, else the full dictionary, else the sample, beside the program");
  app->add_flag("--json", session.options.json,
                "Print one JSON document (UTF-8) per command instead of readable text");
  app->add_flag("--no-convert", session.options.no_convert,
                "Search Chinese words as typed, without converting traditional characters");
  app->set_version_flag("--version", "veltra 0.1");
  // Zero is allowed so that a bare "veltra" parses and can start the shell.
  app->require_subcommand(0, 1);
  AddSearchCommands(*app, action);
  AddRelationCommands(*app, action);
  AddInfoCommands(*app, action);
  AddTreeCommands(*app, action);
  AddEditCommands(*app, action);
  AddShellCommand(*app, action);
  AddServeCommand(*app, action);
  return app;
}

// "veltra tree draw" for the deepest command the parser reached.
std::string CommandPath(const CLI::App* app) {
  std::string path = "veltra";
  for (const CLI::App* at = app; at != nullptr;) {
    // Without a filter, get_subcommands gives the commands met in parsing, not all that are
    // defined.
    const auto chosen = at->get_subcommands();
    if (chosen.empty()) break;
    at = chosen.front();
    path += " " + at->get_name();
  }
  return path;
}

}  // namespace

std::vector<std::string> CommandNames() {
  Session scratch(false);
  Action ignored;
  const auto app = BuildApp(scratch, &ignored);
  std::vector<std::string> names;
  // An empty filter makes CLI11 return every defined subcommand, though nothing was parsed.
  for (const CLI::App* command : app->get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The result is empty both for an unknown command and for one without subcommands.
std::vector<std::string> SubcommandNames(const std::string& command) {
  Session scratch(false);
  Action ignored;
  const auto app = BuildApp(scratch, &ignored);
  std::vector<std::string> names;
  for (const CLI::App* sub : app->get_subcommands({})) {
    if (sub->get_name() != command) continue;
    for (const CLI::App* inner : sub->get_subcommands({})) names.push_back(inner->get_name());
  }
  return names;
}

int RunCommandLine(Session& session, const std::vector<std::string>& args) {
  Action action;
  // The shell's own options are the starting point of every line.
  const GlobalOptions kept = session.options;
  const auto app = BuildApp(session, &action);
  int code = kFound;
  try {
    // CLI11 takes the arguments of a vector from its back, so "tree draw" must be passed as
    // {"draw", "tree"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app->parse(std::move(reversed));
    session.StartCommand();
    if (action) {
      // No action means no command was named. Inside the shell such a line does nothing and
      // returns kFound, which avoids starting a shell within the shell.
      code = action(session);
    } else if (!session.interactive()) {
      code = RunShell(session);
    }
  } catch (const CLI::ParseError& error) {
    // CLI11 reports help and version requests as exceptions with exit code 0; exit() prints their
    // text.
    if (error.get_exit_code() == 0) return app->exit(error);  // --help, --version
    std::string hint = "see " + CommandPath(app.get()) + " --help";
    // Leftover words with no command chosen, as in "veltra water", suggest someone looking up a
    // word, so the hint points to show.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr &&
        app->get_subcommands().empty()) {
      hint = "to look up a word: veltra show WORD; the commands: veltra --help";
    }
    std::cerr << "veltra: " << error.what() << " (" << hint << ")\n";
    code = kUsage;
  } catch (const InputError& error) {
    // Output already produced goes out ahead of the warning.
    std::cout.flush();
    Warn(error.what());
    code = kUsage;
  } catch (const std::exception& error) {
    std::cout.flush();
    Warn(std::string("unexpected error: ") + error.what());
    code = kUsage;
  }
  // Parsing wrote this line's options into the session; putting the old ones back keeps a --json
  // given for one shell command from applying to the next.
  if (session.interactive()) session.options = kept;
  return code;
}

}  // namespace veltra_host
