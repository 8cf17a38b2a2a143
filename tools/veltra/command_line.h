// command_line.h: the command line of veltra: the global options and every command.
//
// Each command group adds its subcommands with one function; a subcommand's callback picks
// the work to run once parsing is done, so the global options may stand anywhere.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace veltra_host {

// The work of the command chosen on the command line; returns the exit code.
using Action = std::function<int(Session&)>;

void AddSearchCommands(CLI::App& app, Action* action);    // search, show, repeats, same-def
void AddRelationCommands(CLI::App& app, Action* action);  // synonyms, antonyms, converse, related
void AddInfoCommands(CLI::App& app, Action* action);      // stats, verify, export
void AddTreeCommands(CLI::App& app, Action* action);      // tree list|walk|find|draw
void AddEditCommands(CLI::App& app, Action* action);      // edit append|modify|delete
void AddShellCommand(CLI::App& app, Action* action);      // shell
void AddServeCommand(CLI::App& app, Action* action);      // serve

// Parses args (without the program name) and runs the command, or the shell when there is
// none and the session is not already one. Errors are shown as one line; returns the exit code.
int RunCommandLine(Session& session, const std::vector<std::string>& args);

// The command names, with the subcommands of those that have them ("tree" -> "list", ...).
std::vector<std::string> CommandNames();
std::vector<std::string> SubcommandNames(const std::string& command);

// Runs the interactive mode; returns the exit code.
int RunShell(Session& session);

}  // namespace veltra_host
