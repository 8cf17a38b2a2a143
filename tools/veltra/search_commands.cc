// search_commands.cc: search, show, repeats and same-def on the command line.
#include <algorithm>
#include <memory>

#include "command_line.h"
#include "errors.h"
#include "searches.h"

namespace veltra_host {

namespace {

// Returns the exit code so that a caller can warn and return in one statement. The warning goes to
// standard error, which leaves a JSON document on standard output whole.
int NotFound(const std::string& what) {
  Warn(what);
  return kNotFound;
}

// Only adds an s: 1 gives "1 record", 0 gives "0 records".
std::string Plural(size_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// The table leaves out most fields; full prints a labelled block for each record instead.
void ShowRecords(const Output& out, const std::vector<Record>& records, bool full) {
  if (!full) return out.Table(records);
  for (const Record& record : records) out.Block(record);
}

// Joins as MakeQuery does for a list of words; needed here because RunSearch takes one string.
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The initial mode is also the default that the help text shows, through capture_default_str.
struct SearchOptions {
  std::vector<std::string> words;
  std::string mode = "exact";
  Language language = Language::kAuto;
  bool full = false;
};

// RunSearch does the work for both kinds of search, and result.sememe tells which it was. What
// follows only picks the wording and the exit code.
int Search(Session& session, const SearchOptions& options) {
  Dictionary& dictionary = session.dictionary();
  const SearchResult result = RunSearch(dictionary, Joined(options.words), options.mode,
                                        options.language, !session.options.no_convert);
  const Output& out = session.out();
  const std::vector<Record>& records = result.records;
  if (out.json()) {
    out.Document(SearchJson(result));
  } else if (result.sememe) {
    // A sememe search shows no language and no conversion note, since the name is looked up as a
    // sememe and not as a word.
    out.Heading("sememe " + result.query.text + ": " + Plural(records.size(), "definition"));
    ShowRecords(out, records, options.full);
  } else {
    ShowQuery(out, result.query);
    out.Heading(Describe(result.query) + ", " + options.mode + ": " +
                Plural(records.size(), "record"));
    ShowRecords(out, records, options.full);
  }
  // Reached in JSON mode too: an empty result still prints its document first, then warns and
  // gives the not-found code.
  if (!records.empty()) return kFound;
  if (result.sememe)
    return NotFound("no record names the sememe " + result.query.text + " without a role");
  return NotFound("no records for " + Describe(result.query) + ", mode " + options.mode);
}

// Shared by show, repeats and same-def. The strings stay as typed; whether they are ids or a word
// is settled later, in ShowTargets or DittoTargets.
struct TargetOptions {
  std::vector<std::string> targets;
  Language language = Language::kAuto;
};

Targets TargetsOf(const Session& session, const TargetOptions& options) {
  // The option says not to convert while Targets asks whether to convert, hence the negation.
  return {options.targets, options.language, !session.options.no_convert};
}

int Show(Session& session, const TargetOptions& options) {
  Dictionary& dictionary = session.dictionary();
  const Output& out = session.out();
  const TargetRecords start = ShowTargets(dictionary, TargetsOf(session, options));
  const std::vector<Record> records = ReadRecords(dictionary, start.ids.data(), start.ids.size());
  if (out.json()) {
    out.Document(ShowJson(start, records));
  } else {
    // query is set only when there is a word to describe; without one there is no conversion to
    // report.
    if (start.query) ShowQuery(out, *start.query);
    for (size_t i = 0; i < records.size(); ++i) {
      // A blank line goes between blocks, not before the first.
      if (i > 0) out.Line("");
      out.Block(records[i]);
    }
  }
  // Reads start.query without a test, so ShowTargets must set it whenever it can return no ids.
  if (records.empty()) return NotFound("no records for " + Describe(*start.query));
  return kFound;
}

// The common ending of repeats and same-def: it prints the groups, then picks the exit code. none
// is the start of a message that about completes, as in "no repeated records of 医生 (Chinese)".
int ShowDitto(Session& session, const char* command, const TargetRecords& start,
              const std::vector<ResultGroup>& groups, const std::string& none) {
  const Output& out = session.out();
  std::string about = start.query ? Describe(*start.query) : "the records given";
  if (out.json()) {
    out.Document(DittoJson(command, start, groups));
  } else {
    if (start.query) ShowQuery(out, *start.query);
    ShowGroups(out, std::string(command) + " of " + about, groups);
  }
  // Tested before the groups: with no starting record there are none, and the message in none
  // would wrongly suggest that the word exists.
  if (start.ids.empty()) return NotFound("no records for " + about);
  // One group that passes HasOther is enough; with no groups at all any_of is false.
  const bool found = std::any_of(groups.begin(), groups.end(), HasOther);
  return found ? kFound : NotFound(none + " " + about);
}

int Repeats(Session& session, const TargetOptions& options) {
  const Dictionary& dictionary = session.dictionary();
  const TargetRecords start = DittoTargets(dictionary, TargetsOf(session, options));
  // Ids carry no query, so for them only --english selects English, and a bare id is treated as
  // Chinese. For a word the query's own language counts, so an ASCII word is English without the
  // flag.
  const bool english =
      options.language == Language::kEnglish || (start.query && start.query->english);
  return ShowDitto(session, "repeats", start, RepeatGroups(dictionary, start.ids, english),
                   "no repeated records of");
}

// Derives from TargetOptions so that AddTargets and TargetsOf take it unchanged.
struct SameDefOptions : TargetOptions {
  std::string sememe;
};

int SameDef(Session& session, const SameDefOptions& options) {
  const Dictionary& dictionary = session.dictionary();
  const TargetRecords start = DittoTargets(dictionary, TargetsOf(session, options));
  // Left empty when the option is absent, which tells SameDefGroups to find a sememe for each
  // record from its DEF.
  const std::string given = options.sememe.empty() ? "" : ResolveSememe(options.sememe);
  const std::vector<ResultGroup> groups = SameDefGroups(dictionary, start.ids, given);
  for (const ResultGroup& group : groups) {
    // An empty label marks a record for which there was no sememe to look through. It gets a
    // warning of its own, and the other records are still shown.
    if (!group.label.empty()) continue;
    Warn("record " + std::to_string(group.source.id) +
         " names no sememe without a role; give one with --sememe");
  }
  // Comes after the loop, so these warnings are issued before the results are printed.
  return ShowDitto(session, "same-def", start, groups, "no records share the DEF of");
}

// The option is bound to a vector, so a phrase may come as several arguments; at least one is
// required.
void AddTargets(CLI::App* command, TargetOptions* options) {
  command->add_option("target", options->targets, "A record id, or a word (several: a phrase)")
      ->required();
  AddLanguageFlags(command, &options->language);
}

}  // namespace

void AddSearchCommands(CLI::App& app, Action* action) {
  {
    // Each block has its own options, and the shared pointer copied into the lambdas keeps them
    // alive until the action has run.
    auto options = std::make_shared<SearchOptions>();
    auto* command = app.add_subcommand(
        "search", "Find records by a Chinese or English word, or by a sememe name");
    command->add_option("word", options->words, "The word (several: an English phrase)")
        ->required();
    std::vector<std::string> modes;
    // Built from kSearchModes, so a mode added to that table is accepted here as well; the help
    // text below is written by hand and needs its own change.
    for (const SearchMode& mode : kSearchModes) modes.push_back(mode.name);
    command
        ->add_option("--mode,-m", options->mode,
                     "exact, prefix, suffix or contains for Chinese; exact, prefix or word "
                     "(whole word) for English; sememe: the records naming a sememe")
        ->check(CLI::IsMember(modes))
        ->capture_default_str();
    AddLanguageFlags(command, &options->language);
    command->add_flag("--full,-f", options->full, "Show every field of each record");
    // The outer lambda runs during parsing and only records what to do; the inner one does the
    // search once there is a session.
    command->callback([=] { *action = [=](Session& s) { return Search(s, *options); }; });
  }
  {
    auto options = std::make_shared<TargetOptions>();
    auto* command = app.add_subcommand(
        "show", "Show records by id, or every record of a word with all its fields");
    // Registers the target and both language flags, so the three commands that call it read their
    // arguments alike.
    AddTargets(command, options.get());
    command->callback([=] { *action = [=](Session& s) { return Show(s, *options); }; });
  }
  {
    auto options = std::make_shared<TargetOptions>();
    auto* command = app.add_subcommand(
        "repeats", "For each record of a word (or id), the records with the same word and DEF");
    AddTargets(command, options.get());
    command->callback([=] { *action = [=](Session& s) { return Repeats(s, *options); }; });
  }
  {
    auto options = std::make_shared<SameDefOptions>();
    auto* command = app.add_subcommand(
        "same-def",
        "For each record of a word (or id), every record with the same DEF text, found "
        "through a sememe the DEF names without a role");
    AddTargets(command, options.get());
    // Without the option the string stays empty, which SameDef takes as the default described
    // here.
    command->add_option("--sememe,-s", options->sememe,
                        "The sememe to look through (default: the DEF's first one without a "
                        "role); english|中文, or either part");
    command->callback([=] { *action = [=](Session& s) { return SameDef(s, *options); }; });
  }
}

}  // namespace veltra_host
