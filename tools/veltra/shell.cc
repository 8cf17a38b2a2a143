// shell.cc: the interactive mode: a prompt, line editing, history and completion (libedit).
#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "command_line.h"
#include "errors.h"
#include "system.h"

namespace veltra_host {

namespace {

// Runs the interactive mode: RunShell loads the dictionary, then reads lines until quit, exit or
// the end of input, splits them into words and hands these to RunCommandLine. On a terminal
// libedit gives the prompt, the history and completion; otherwise the lines come plainly from
// standard input. Completion shares the list completions, which Complete fills and NextCompletion
// then walks. SplitWords serves both the main loop and Complete.
constexpr char kPrompt[] = "veltra> ";
constexpr int kHistoryLines = 1000;
const char* const kShellWords[] = {"help", "quit", "exit"};

// Splits a line into words as a shell would: blanks separate, quotes group, a backslash keeps
// the next character. Returns false for an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  // Kept apart from word being empty, so that a pair of quotes with nothing between them still
  // counts as a word.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes only the same quote mark is special: "it's" gives it's, and a backslash stays
    // as typed.
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words->push_back(word);
  // With an unclosed quote, words still holds what was split so far; Complete uses that and
  // ignores the result.
  return quote == 0;
}

// A variable that is set but empty counts as unset. An empty result means that the history is
// neither read from a file nor written to one.
std::string HistoryFile() {
  if (auto file = sys::Env("VELTRA_HISTORY"); file && !file->empty()) return *file;
  if (auto home = sys::Env("HOME"); home && !home->empty()) return *home + "/.veltra_history";
  return "";
}

// Completion: command names first, then the subcommands of tree and edit.
std::vector<std::string> completions;

char* NextCompletion(const char* text, int state) {
  // libedit calls this again and again for one completion, with state 0 the first time, so the
  // place in the list must outlast the call. It frees the strings it gets, hence the strdup.
  static size_t next = 0;
  if (state == 0) next = 0;
  const size_t length = std::strlen(text);
  while (next < completions.size()) {
    const std::string& candidate = completions[next++];
    if (candidate.compare(0, length, text) == 0) return strdup(candidate.c_str());
  }
  return nullptr;
}

char** Complete(const char* text, int start, int /*end*/) {
  rl_attempted_completion_over = 1;  // never fall back to file names
  std::vector<std::string> before;
  // Only the text before the word being completed matters: for "tree wa" start is 5, before holds
  // "tree", and the subcommands of tree are offered.
  SplitWords(std::string(rl_line_buffer, start), &before);
  if (before.empty()) {
    completions = CommandNames();
    completions.insert(completions.end(), std::begin(kShellWords), std::end(kShellWords));
  } else if (before.size() == 1) {
    completions = SubcommandNames(before.front());
  } else {
    return nullptr;
  }
  return rl_completion_matches(text, NextCompletion);
}

// One line of input: from the line editor on a terminal, else a plain line (no prompt).
bool ReadLine(bool terminal, std::string* line) {
  if (!terminal) return static_cast<bool>(std::getline(std::cin, *line));
  char* text = readline(kPrompt);
  // readline gives null at the end of input, such as Ctrl-D on an empty line.
  if (text == nullptr) return false;
  *line = text;
  std::free(text);
  return true;
}

}  // namespace

int RunShell(Session& session) {
  session.set_interactive();
  try {
    // Loaded before the first prompt, so that a wrong folder ends the shell at once with kUsage
    // rather than failing in each command.
    session.dictionary();
  } catch (const InputError& error) {
    Warn(error.what());
    return kUsage;
  }
  const bool terminal = sys::IsTerminal(0);
  const std::string history = HistoryFile();
  if (terminal) {
    rl_readline_name = "veltra";
    rl_attempted_completion_function = Complete;
    stifle_history(kHistoryLines);
    if (!history.empty()) read_history(history.c_str());
    std::cout << "Veltra: " << session.dictionary().record_count() << " records in "
              << session.dictionary().folder().string()
              << ". Type a word to see its records, a command, help or quit.\n";
  }
  std::string line;
  std::vector<std::string> words;
  const std::vector<std::string> commands = CommandNames();
  while (ReadLine(terminal, &line)) {
    if (!SplitWords(line, &words)) {
      Warn("a quote is not closed");
      continue;
    }
    if (words.empty()) continue;
    if (terminal) {
      add_history(line.c_str());
      // Written after each line, not at the end, so that the history is kept even if the shell is
      // killed.
      if (!history.empty()) write_history(history.c_str());
    }
    const std::string& first = words.front();
    if (first == "quit" || first == "exit") break;
    if (first == "help") words = {"--help"};
    if (first == "shell") {
      Warn("this is the shell already");
      continue;
    }
    // A leading dash or a command's name goes through as typed; anything else is looked up, so the
    // line "water" runs as "show water".
    const bool command = first.front() == '-' ||
                         std::find(commands.begin(), commands.end(), first) != commands.end();
    if (!command) words.insert(words.begin(), "show");  // a word: its records
    RunCommandLine(session, words);
    std::cout.flush();
  }
  // The results of single commands are not kept: a shell that started ends with kFound.
  return kFound;
}

void AddShellCommand(CLI::App& app, Action* action) {
  app.add_subcommand("shell", "Start the interactive mode (also: veltra with no command)")
      ->callback([=] { *action = RunShell; });
}

}  // namespace veltra_host
